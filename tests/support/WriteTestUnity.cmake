# cmake -DUNIT=<file.cpp> -DFILES=<test.cpp>|<test.cpp>... -P WriteTestUnity.cmake
#
# Writes one translation unit of test files for a test program (see VeltruneTest.cmake), and
# rewrites it only when its text changes.
#
# Every file goes into an anonymous namespace inside a namespace named after it, so that the
# helpers each file keeps in its anonymous namespace, its constants and its test class do not
# meet another file's. A file's own includes would then land inside that namespace; so every
# file's includes come first, at file level, and the copies inside the namespaces find their
# include guards already set. Q_DECLARE_METATYPE is left out there (it has to stand at file level;
# Qt 6 registers a type on its first use without it).
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/TestFileLevel.cmake)
string(REPLACE "|" ";" FILES "${FILES}")

set(_text "// Written by tests/support/WriteTestUnity.cmake.\n#include \"tests/support/TestProgram.h\"\n")
set(_includes "")
foreach(_file IN LISTS FILES)
    get_filename_component(_dir "${_file}" DIRECTORY)
    file(STRINGS "${_file}" _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(_line IN LISTS _lines)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([<\"][^>\"]*[>\"]).*$" "\\1" _target "${_line}")
        if(_target MATCHES "\\.moc\"$")
            continue()
        endif()
        # A quoted include next to the test file is named by its full path: it is read from
        # here, not from the test file's folder.
        if(_target MATCHES "^\"(.*)\"$")
            set(_near "${_dir}/${CMAKE_MATCH_1}")
            if(EXISTS "${_near}")
                get_filename_component(_near "${_near}" ABSOLUTE)
                set(_target "\"${_near}\"")
            endif()
        endif()
        if(NOT _target IN_LIST _includes)
            list(APPEND _includes "${_target}")
        endif()
    endforeach()
    file(STRINGS "${_file}" _file_level REGEX "${VELTRUNE_TEST_FILE_LEVEL}")
    if(_file_level)
        message(FATAL_ERROR "${_file} has to stand at file level (${_file_level}); run cmake again to "
                            "give it a program of its own")
    endif()
endforeach()
foreach(_target IN LISTS _includes)
    string(APPEND _text "#include ${_target}\n")
endforeach()
string(APPEND _text "#pragma push_macro(\"Q_DECLARE_METATYPE\")\n#undef Q_DECLARE_METATYPE\n")
string(APPEND _text "#define Q_DECLARE_METATYPE(...)\n")
foreach(_file IN LISTS FILES)
    get_filename_component(_name "${_file}" NAME_WE)
    string(MAKE_C_IDENTIFIER "${_name}" _namespace)
    if(NOT _namespace MATCHES "^tst_")
        set(_namespace "tst_${_namespace}")
    endif()
    string(APPEND _text "namespace ${_namespace} { namespace {\n#include \"${_file}\"\n} } // namespace ${_namespace}\n")
endforeach()
string(APPEND _text "#pragma pop_macro(\"Q_DECLARE_METATYPE\")\n")

set(_old "")
if(EXISTS "${UNIT}")
    file(READ "${UNIT}" _old)
endif()
if(NOT _old STREQUAL _text)
    file(WRITE "${UNIT}" "${_text}")
endif()
