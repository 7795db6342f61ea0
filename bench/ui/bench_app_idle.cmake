# The app idle on its dashboard: its processor use over 30 s as a share of one core (goal under
# 1 %) and its memory. Needs a display with the accessibility bus:
#   tests/app/with-app-desktop build/bench/ui/bench_app_idle [seconds]
# The app signs in to the scripted hosted service through its own screens first.
if(TARGET Veltrune-testable AND TARGET veltrune_walk)
    add_executable(bench_app_idle ${CMAKE_CURRENT_LIST_DIR}/bench_app_idle.cpp)
    target_link_libraries(bench_app_idle PRIVATE veltrune_walk Qt6::Test)
    target_compile_definitions(bench_app_idle PRIVATE
        VELTRUNE_APP_PATH="$<TARGET_FILE:Veltrune-testable>"
        VELTRUNE_HOSTEDSIM_PATH="$<TARGET_FILE:veltrune-hostedsim>")
    add_dependencies(bench_app_idle Veltrune-testable veltrune-hostedsim)
    veltrune_warnings(bench_app_idle)
endif()
