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
LEMTARO_MESSAGE(reason_link_loop, QT_TRANSLATE_NOOP("lemtaro", "Too many levels of symbolic links"))
LEMTARO_MESSAGE(reason_busy, QT_TRANSLATE_NOOP("lemtaro", "Device or resource busy"))
LEMTARO_MESSAGE(reason_no_memory, QT_TRANSLATE_NOOP("lemtaro", "Cannot allocate memory"))
LEMTARO_MESSAGE(reason_too_many_open, QT_TRANSLATE_NOOP("lemtaro", "Too many open files"))
LEMTARO_MESSAGE(reason_folder_not_empty, QT_TRANSLATE_NOOP("lemtaro", "Directory not empty"))
LEMTARO_MESSAGE(reason_cross_device, QT_TRANSLATE_NOOP("lemtaro", "Invalid cross-device link"))
LEMTARO_MESSAGE(reason_stale_handle, QT_TRANSLATE_NOOP("lemtaro", "Stale file handle"))
LEMTARO_MESSAGE(reason_timed_out, QT_TRANSLATE_NOOP("lemtaro", "Connection timed out"))
LEMTARO_MESSAGE(reason_not_regular,
                QT_TRANSLATE_NOOP("lemtaro", "not a regular file (a pipe, a device or a socket)"))

// Files in general.
LEMTARO_MESSAGE(cannot_read_file, QT_TRANSLATE_NOOP("lemtaro", "cannot read \"%1\": %2"))
LEMTARO_MESSAGE(cannot_write_file, QT_TRANSLATE_NOOP("lemtaro", "cannot write \"%1\": %2"))
LEMTARO_MESSAGE(cannot_create, QT_TRANSLATE_NOOP("lemtaro", "cannot create \"%1\": %2"))
LEMTARO_MESSAGE(cannot_move_file, QT_TRANSLATE_NOOP("lemtaro", "cannot move \"%1\" to \"%2\": %3"))
LEMTARO_MESSAGE(cannot_sync_folder,
                QT_TRANSLATE_NOOP("lemtaro", "cannot sync the folder \"%1\": %2"))
LEMTARO_MESSAGE(cannot_tell_free_room,
                QT_TRANSLATE_NOOP("lemtaro", "cannot tell the free room in \"%1\": %2"))

// Takes.
LEMTARO_MESSAGE(take_has_gap,
                QT_TRANSLATE_NOOP("lemtaro",
                                  "The take has a gap: the device dropped input %1 time(s); %2."))
LEMTARO_MESSAGE(gap_frames_estimated,
                QT_TRANSLATE_NOOP("lemtaro",
                                  "about %1 frames are missing (estimated from the clock)"))
LEMTARO_MESSAGE(gap_frames_unknown, QT_TRANSLATE_NOOP("lemtaro", "how many frames is not known"))
LEMTARO_MESSAGE(earlier_take_kept, QT_TRANSLATE_NOOP("lemtaro", "Earlier take kept as %1."))
LEMTARO_MESSAGE(take_part_kept, QT_TRANSLATE_NOOP("lemtaro", "%1; what was captured is kept in %2"))
LEMTARO_MESSAGE(take_part_not_kept,
                QT_TRANSLATE_NOOP("lemtaro", "%1; what was captured could not be kept either (%2)"))
LEMTARO_MESSAGE(take_rescued, QT_TRANSLATE_NOOP("lemtaro", "%1; the take was saved to %2 instead"))
LEMTARO_MESSAGE(take_not_rescued,
                QT_TRANSLATE_NOOP("lemtaro",
                                  "%1; the capture could not be rescued either (%2); what reached "
                                  "the disk stays in %3"))

// The settings.
LEMTARO_MESSAGE(sample_type_unknown,
                QT_TRANSLATE_NOOP("lemtaro", "sample type \"%1\" is neither int16 nor float32"))

// The stimulus list.
LEMTARO_MESSAGE(list_lacks_column,
                QT_TRANSLATE_NOOP("lemtaro", "the stimulus list has no column \"%1\""))

// The session log being written.
LEMTARO_MESSAGE(cannot_create_session_log,
                QT_TRANSLATE_NOOP("lemtaro", "cannot create the session log \"%1\": %2"))
LEMTARO_MESSAGE(cannot_write_session_log,
                QT_TRANSLATE_NOOP("lemtaro", "cannot write the session log \"%1\": %2"))

// Session logs read back, and continuing an interrupted run.
LEMTARO_MESSAGE(session_log_too_large,
                QT_TRANSLATE_NOOP("lemtaro", "the session log %1 is too large to be one"))
LEMTARO_MESSAGE(not_a_session_log, QT_TRANSLATE_NOOP("lemtaro", "%1 is not a session log: %2"))
LEMTARO_MESSAGE(log_lacks_columns,
                QT_TRANSLATE_NOOP("lemtaro", "it lacks the columns time and event"))
LEMTARO_MESSAGE(resume_list_changed,
                QT_TRANSLATE_NOOP("lemtaro",
                                  "cannot continue the interrupted session: the list %1 has "
                                  "changed since (SHA-256 then %2, now %3)"))
LEMTARO_MESSAGE(resume_cannot_replay,
                QT_TRANSLATE_NOOP("lemtaro",
                                  "cannot continue the interrupted session: the pairs shown in "
                                  "%1 cannot be drawn again from the list"))

// Failures that say nothing more of themselves.
LEMTARO_MESSAGE(unknown_failure, QT_TRANSLATE_NOOP("lemtaro", "unknown failure"))
