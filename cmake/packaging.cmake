# Installation and the Debian package: the four programs, the desktop entry
# with its icon and AppStream data, the manual pages, and the files Debian
# wants in /usr/share/doc. `cmake --build build --target package` writes
# lemtaro_<version>_amd64.deb into the build folder.
include(GNUInstallDirs)

set(LEMTARO_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(LEMTARO_PACKAGING_OUT ${PROJECT_BINARY_DIR}/packaging)
# Installed docs must be world-readable whatever the builder's umask is.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# The programs. The demo-kit generator keeps its build name in the build tree
# (scripts use it there) and is installed under a name that says whose it is.
install(TARGETS lemtaro lemtaro-enhance lemtaro-onsets make_demo_kit
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(RENAME \"\${bin}/make_demo_kit\" \"\${bin}/lemtaro-demo-kit\")
")

# The icon: the drawing itself, and PNG renderings of it for the sizes
# desktops look for first.
set(LEMTARO_ICON_SVG ${LEMTARO_PACKAGING_DIR}/lemtaro.svg)
set(packaging_outputs)
foreach(size IN ITEMS 16 24 32 48 64 128 256 512)
  set(png ${LEMTARO_PACKAGING_OUT}/icons/${size}x${size}/lemtaro.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${LEMTARO_PACKAGING_OUT}/icons/${size}x${size}
    COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${png} ${LEMTARO_ICON_SVG}
    DEPENDS ${LEMTARO_ICON_SVG}
    COMMENT "Rendering the ${size}x${size} icon"
    VERBATIM)
  list(APPEND packaging_outputs ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${LEMTARO_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Compressed the way Debian wants (-n: no name or time stamp inside, so the
# same source gives the same package).
function(lemtaro_gzipped source output)
  get_filename_component(template_dir ${source} DIRECTORY)
  get_filename_component(name ${source} NAME)
  set(filled ${LEMTARO_PACKAGING_OUT}/filled/${name})
  configure_file(${source} ${filled} @ONLY)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${GZIP} -9 -n -c ${filled} > ${output}
    DEPENDS ${filled}
    VERBATIM)
  set(packaging_outputs ${packaging_outputs} ${output} PARENT_SCOPE)
endfunction()

foreach(page IN ITEMS lemtaro lemtaro-enhance lemtaro-onsets lemtaro-demo-kit)
  lemtaro_gzipped(${LEMTARO_PACKAGING_DIR}/man/${page}.1 ${LEMTARO_PACKAGING_OUT}/${page}.1.gz)
  install(FILES ${LEMTARO_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
lemtaro_gzipped(${LEMTARO_PACKAGING_DIR}/changelog ${LEMTARO_PACKAGING_OUT}/changelog.gz)
configure_file(${LEMTARO_PACKAGING_DIR}/copyright ${LEMTARO_PACKAGING_OUT}/copyright @ONLY)
install(FILES ${LEMTARO_PACKAGING_OUT}/changelog.gz ${LEMTARO_PACKAGING_OUT}/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(packaging_files ALL DEPENDS ${packaging_outputs})

# The manual registered with Debian's documentation index.
install(FILES ${LEMTARO_PACKAGING_DIR}/lemtaro.doc-base
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME lemtaro.lemtaro-manual)

install(FILES ${LEMTARO_PACKAGING_DIR}/lemtaro.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${LEMTARO_PACKAGING_DIR}/org.example.lemtaro.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lemtaro)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "lemtaro developers")
set(CPACK_PACKAGE_CONTACT "lemtaro developers <${LEMTARO_EMAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "picture-naming speech tests with recorded takes")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvessa (the program lemtaro) shows random pairs of pictures with their\n"
    "words, drawn without repetition from a list, and records what the subject\n"
    "says for each picture as a WAV file named by subject, side and item. An\n"
    "enhanced copy of each take, with its 3000-8000 Hz band made more\n"
    "prominent, can be heard and is saved beside the take.\n"
    "\n"
    "Also included: lemtaro-enhance, which writes the enhanced copies of takes\n"
    "from the command line; lemtaro-onsets, which finds where the answer in\n"
    "each take starts and ends (naming latencies) as CSV and Praat TextGrids;\n"
    "and lemtaro-demo-kit, which writes a small demonstration test folder. The\n"
    "manual is in Traditional Chinese and English.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Libraries the programs link come from dpkg-shlibdeps; these are what they
# load at run time without linking: Qt's image plugins for pictures in SVG,
# WebP or TIFF, Qt's own translations (the Chinese of its dialogs' buttons and
# of the folder chooser), a font with Traditional Chinese characters, and
# xdg-open (for the manual).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libqt6svg6, qt6-image-formats-plugins, qt6-translations-l10n, fonts-noto-cjk | fonts-arphic-uming | fonts-arphic-ukai | fonts-wqy-microhei | fonts-wqy-zenhei, xdg-utils")
# lemtaro-demo-kit speaks the demo session's words with espeak-ng.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "espeak-ng")
include(CPack)
