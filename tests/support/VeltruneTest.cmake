# veltrune_add_test(<name> SOURCES <files...> [LIBRARIES <targets...>] [DEPENDS <targets...>]
#                   [ENVIRONMENT <VAR=value...>] [TIMEOUT <seconds>] [LABELS <labels...>]
#                   [LAUNCHER <command...>])
#
# One QtTest class per executable. Every test runs with the offscreen platform, a UTF-8
# locale and a time-out, so a hung test fails instead of stalling the run. DEPENDS names the
# programs a black-box test runs; pass their paths in through ENVIRONMENT with
# $<TARGET_FILE:...>. LAUNCHER runs the test through a command (for example xvfb-run).
function(veltrune_add_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBRARIES;DEPENDS;ENVIRONMENT;LABELS;LAUNCHER" ${ARGN})
    if(NOT ARG_SOURCES)
        message(FATAL_ERROR "veltrune_add_test(${name}): SOURCES is required")
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE veltrune_test_support Qt6::Test ${ARG_LIBRARIES})
    veltrune_warnings(${name})
    if(ARG_DEPENDS)
        add_dependencies(${name} ${ARG_DEPENDS})
    endif()
    add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
        TIMEOUT ${ARG_TIMEOUT}
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;${ARG_ENVIRONMENT}")
    if(ARG_LABELS)
        set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
    endif()
endfunction()
