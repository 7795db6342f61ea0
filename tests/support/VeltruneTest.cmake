# veltrune_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [DEFINITIONS <defs...>]
#                   [INCLUDES <dirs...>] [DEPENDS <targets...>] [ENVIRONMENT <VAR=value...>]
#                   [TIMEOUT <seconds>] [LABELS <labels...>] [LAUNCHER <command...>])
#
# One QtTest class per test: the first of SOURCES holds it and its QTEST_MAIN; the rest are
# helpers (sources and headers) it needs. Every test runs with the offscreen platform, a UTF-8
# locale and a time-out, so a hung test fails instead of stalling the run. DEPENDS names the
# programs a black-box test runs; pass their paths in through ENVIRONMENT with
# $<TARGET_FILE:...>. LAUNCHER runs the test through a command (for example xvfb-run).
#
# The tests of one area (the first folder under tests/) that link the same LIBRARIES with the same
# DEFINITIONS and INCLUDES are built into one program, `tests_<area>` (`_2`, `_3` ... for further
# sets, and where two test files share a name), made by veltrune_add_test_programs(); their files
# compiled a few at a time as one translation unit, each file in a namespace of its own (see
# WriteTestUnity.cmake). The program runs one test per process: CTest starts it as
# `<program> <file name without extension> <test name>`, and the test sees <test name> as its
# program name. A test file that has to stand at file level (TestFileLevel.cmake) gets a program
# of its own and is compiled as it is.
set(VELTRUNE_TEST_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/TestFileLevel.cmake)
# Test files per translation unit: fewer compile the same headers more often, more leave fewer
# units to build side by side.
set(VELTRUNE_TEST_UNITY_BATCH 12)

function(veltrune_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT"
        "SOURCES;LIBRARIES;DEFINITIONS;INCLUDES;DEPENDS;ENVIRONMENT;LABELS;LAUNCHER" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "veltrune_add_test(${name}): SOURCES is required")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    list(POP_FRONT ARG_SOURCES _main)
    get_filename_component(_main "${_main}" ABSOLUTE)
    get_filename_component(_entry "${_main}" NAME_WE)

    # The program of this area (the first folder under tests/) for this set of libraries,
    # definitions and include folders; a further one when it already holds a file of this name.
    set(_sources "")
    foreach(_source IN LISTS ARG_SOURCES)
        get_filename_component(_source "${_source}" ABSOLUTE)
        list(APPEND _sources "${_source}")
    endforeach()
    file(RELATIVE_PATH _folder "${VELTRUNE_TEST_SUPPORT_DIR}/.." "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "/.*$" "" _area "${_folder}")
    set(_key "${_area}|${ARG_LIBRARIES}|${ARG_DEFINITIONS}|${ARG_INCLUDES}")
    file(STRINGS "${_main}" _file_level REGEX "${VELTRUNE_TEST_FILE_LEVEL}")
    if(_file_level)
        string(APPEND _key "|${_main}")
    endif()
    string(MD5 _key "${_key}")
    get_property(_keys GLOBAL PROPERTY VELTRUNE_TEST_PROGRAM_KEYS)
    get_property(_programs GLOBAL PROPERTY VELTRUNE_TEST_PROGRAMS)
    set(_program "")
    set(_index 0)
    foreach(_other_key IN LISTS _keys)
        if(_other_key STREQUAL _key)
            list(GET _programs ${_index} _candidate)
            get_property(_entries GLOBAL PROPERTY VELTRUNE_TEST_${_candidate}_ENTRIES)
            get_property(_mains GLOBAL PROPERTY VELTRUNE_TEST_${_candidate}_MAINS)
            if(_main IN_LIST _mains OR NOT _entry IN_LIST _entries)
                set(_program ${_candidate})
                break()
            endif()
        endif()
        math(EXPR _index "${_index} + 1")
    endforeach()
    if(NOT _program)
        string(MAKE_C_IDENTIFIER "tests_${_area}" _name)
        set(_program ${_name})
        set(_number 1)
        while(_program IN_LIST _programs)
            math(EXPR _number "${_number} + 1")
            set(_program "${_name}_${_number}")
        endwhile()
        set_property(GLOBAL APPEND PROPERTY VELTRUNE_TEST_PROGRAM_KEYS "${_key}")
        set_property(GLOBAL APPEND PROPERTY VELTRUNE_TEST_PROGRAMS "${_program}")
        set_property(GLOBAL PROPERTY VELTRUNE_TEST_${_program}_LIBRARIES "${ARG_LIBRARIES}")
        set_property(GLOBAL PROPERTY VELTRUNE_TEST_${_program}_DEFINITIONS "${ARG_DEFINITIONS}")
        set_property(GLOBAL PROPERTY VELTRUNE_TEST_${_program}_INCLUDES "${ARG_INCLUDES}")
    endif()
    get_property(_mains GLOBAL PROPERTY VELTRUNE_TEST_${_program}_MAINS)
    if(NOT _main IN_LIST _mains)
        set_property(GLOBAL APPEND PROPERTY VELTRUNE_TEST_${_program}_MAINS "${_main}")
        set_property(GLOBAL APPEND PROPERTY VELTRUNE_TEST_${_program}_ENTRIES "${_entry}")
    endif()
    set_property(GLOBAL APPEND PROPERTY VELTRUNE_TEST_${_program}_SOURCES ${_sources})
    set_property(GLOBAL APPEND PROPERTY VELTRUNE_TEST_${_program}_DEPENDS ${ARG_DEPENDS})

    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${_program}> ${_entry} ${name})
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()

# Called once, after every test folder: one program per set collected above.
function(veltrune_add_test_programs)
    get_property(_programs GLOBAL PROPERTY VELTRUNE_TEST_PROGRAMS)
    foreach(_program IN LISTS _programs)
        get_property(_mains GLOBAL PROPERTY VELTRUNE_TEST_${_program}_MAINS)
        get_property(_sources GLOBAL PROPERTY VELTRUNE_TEST_${_program}_SOURCES)
        get_property(_libraries GLOBAL PROPERTY VELTRUNE_TEST_${_program}_LIBRARIES)
        get_property(_definitions GLOBAL PROPERTY VELTRUNE_TEST_${_program}_DEFINITIONS)
        get_property(_includes GLOBAL PROPERTY VELTRUNE_TEST_${_program}_INCLUDES)
        get_property(_depends GLOBAL PROPERTY VELTRUNE_TEST_${_program}_DEPENDS)
        list(REMOVE_DUPLICATES _sources)
        list(REMOVE_DUPLICATES _depends)

        # One test: its file compiled as it is. More: a few files at a time, each wrapped.
        set(_units "")
        list(LENGTH _mains _count)
        if(_count EQUAL 1)
            set_source_files_properties(${_mains} PROPERTIES
                COMPILE_OPTIONS "-include;${VELTRUNE_TEST_SUPPORT_DIR}/TestProgram.h")
        else()
            set(_batch "")
            set(_batch_number 0)
            foreach(_main IN LISTS _mains)
                list(APPEND _batch "${_main}")
                list(LENGTH _batch _size)
                if(_size EQUAL VELTRUNE_TEST_UNITY_BATCH)
                    _veltrune_test_unit(${_program} ${_batch_number} ${_batch})
                    math(EXPR _batch_number "${_batch_number} + 1")
                    set(_batch "")
                endif()
            endforeach()
            if(_batch)
                _veltrune_test_unit(${_program} ${_batch_number} ${_batch})
            endif()
            set_source_files_properties(${_mains} PROPERTIES HEADER_FILE_ONLY ON)
            set_source_files_properties(${_units} PROPERTIES SKIP_AUTOGEN ON)
        endif()

        # The wrapped test files stay sources so that moc sees them; the units compile them.
        add_executable(${_program} ${_units} ${_mains} ${_sources})
        set_target_properties(${_program} PROPERTIES AUTOMOC ON UNITY_BUILD OFF)
        target_link_libraries(${_program} PRIVATE veltrune_test_main veltrune_test_support Qt6::Test ${_libraries})
        target_compile_definitions(${_program} PRIVATE ${_definitions})
        target_include_directories(${_program} PRIVATE ${_includes})
        veltrune_warnings(${_program})
        veltrune_moc_follows(${_program} ${_mains} ${_sources})
        if(_depends)
            add_dependencies(${_program} ${_depends})
        endif()
    endforeach()
endfunction()

# A translation unit of test files, written at build time (and only when its text changes) so
# that it follows the files' includes. Adds it to _units in the caller.
function(_veltrune_test_unit program number)
    set(_unit "${CMAKE_CURRENT_BINARY_DIR}/${program}_units/unity_${number}.cpp")
    string(JOIN "|" _files ${ARGN})
    add_custom_command(OUTPUT "${_unit}"
        COMMAND ${CMAKE_COMMAND} -DUNIT=${_unit} "-DFILES=${_files}"
                -P ${VELTRUNE_TEST_SUPPORT_DIR}/WriteTestUnity.cmake
        DEPENDS ${ARGN} ${VELTRUNE_TEST_SUPPORT_DIR}/WriteTestUnity.cmake
                ${VELTRUNE_TEST_SUPPORT_DIR}/TestFileLevel.cmake
        COMMENT "Writing ${_unit}"
        VERBATIM)
    set(_units ${_units} "${_unit}" PARENT_SCOPE)
endfunction()
