// Every message of the program: LEMTARO_MESSAGE(identifier, format), the
// format in English with %1, %2, ... for its arguments. The window's
// translation file holds each format's Traditional Chinese; lupdate finds
// the formats through their QT_TRANSLATE_NOOP marks (which are only the
// text here: this file uses no Qt). A test fails when a format has no
// translation.
//
// Include only through core/message.h (and message.cpp).

// The system's reasons, in the words users meet them.
LEMTARO_MESSAGE(reason_no_such_file, QT_TRANSLATE_NOOP("lemtaro", "No such file or directory"))
LEMTARO_MESSAGE(reason_permission_denied, QT_TRANSLATE_NOOP("lemtaro", "Permission denied"))
LEMTARO_MESSAGE(reason_not_permitted, QT_TRANSLATE_NOOP("lemtaro", "Operation not permitted"))
LEMTARO_MESSAGE(reason_no_room, QT_TRANSLATE_NOOP("lemtaro", "No space left on device"))
LEMTARO_MESSAGE(reason_quota, QT_TRANSLATE_NOOP("lemtaro", "Disk quota exceeded"))
LEMTARO_MESSAGE(reason_read_only, QT_TRANSLATE_NOOP("lemtaro", "Read-only file system"))
LEMTARO_MESSAGE(reason_not_a_folder, QT_TRANSLATE_NOOP("lemtaro", "Not a directory"))
LEMTARO_MESSAGE(reason_is_a_folder, QT_TRANSLATE_NOOP("lemtaro", "Is a directory"))
LEMTARO_MESSAGE(reason_exists, QT_TRANSLATE_NOOP("lemtaro", "File exists"))
LEMTARO_MESSAGE(reason_input_output, QT_TRANSLATE_NOOP("lemtaro", "Input/output error"))
LEMTARO_MESSAGE(reason_name_too_long, QT_TRANSLATE_NOOP("lemtaro", "File name too long"))
LEMTARO_MESSAGE(reason_link_loop,
                QT_TRANSLATE_NOOP("lemtaro", "Too many levels of symbolic links"))
LEMTARO_MESSAGE(reason_busy, QT_TRANSLATE_NOOP("lemtaro", "Device or resource busy"))
LEMTARO_MESSAGE(reason_no_memory, QT_TRANSLATE_NOOP("lemtaro", "Cannot allocate memory"))
LEMTARO_MESSAGE(reason_too_many_open, QT_TRANSLATE_NOOP("lemtaro", "Too many open files"))
LEMTARO_MESSAGE(reason_folder_not_empty, QT_TRANSLATE_NOOP("lemtaro", "Directory not empty"))
LEMTARO_MESSAGE(reason_cross_device, QT_TRANSLATE_NOOP("lemtaro", "Invalid cross-device link"))
LEMTARO_MESSAGE(reason_stale_handle, QT_TRANSLATE_NOOP("lemtaro", "Stale file handle"))
LEMTARO_MESSAGE(reason_timed_out, QT_TRANSLATE_NOOP("lemtaro", "Connection timed out"))

// Failures that say nothing more of themselves.
LEMTARO_MESSAGE(unknown_failure, QT_TRANSLATE_NOOP("lemtaro", "unknown failure"))
