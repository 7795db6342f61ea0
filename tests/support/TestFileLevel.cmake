# A test file that has to stand at file level, and so cannot be wrapped in a namespace and compiled
# with other test files: one that opens a named namespace (an overload QTest finds by
# argument-dependent lookup), declares an extern name, replaces operator new and delete, or
# includes X11, GLib or AT-SPI headers (their macros break the Qt headers of files after them).
set(VELTRUNE_TEST_FILE_LEVEL
    "^(namespace[ \t]+[A-Za-z_][A-Za-z0-9_:]*[ \t]*{|extern[ \t]|void[ \t*]+operator[ \t]*(new|delete)|#include <(X11/|atspi|glib|gio/|xcb/|dbus/|gobject))")
