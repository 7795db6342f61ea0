# The app's start: Veltrune-testable from process start to its first painted frame, against a bare
# Qt Widgets program with one label, interleaved.
#   build/bench/ui/bench_app_start [runs]
add_executable(bench_ui_bare_window BareWindow.cpp)
target_link_libraries(bench_ui_bare_window PRIVATE Qt6::Widgets)
veltrune_warnings(bench_ui_bare_window)
add_executable(bench_app_start AppStartBench.cpp)
target_link_libraries(bench_app_start PRIVATE Qt6::Core)
target_compile_definitions(bench_app_start PRIVATE
    VELTRUNE_APP="$<TARGET_FILE:Veltrune-testable>" VELTRUNE_BARE="$<TARGET_FILE:bench_ui_bare_window>")
add_dependencies(bench_app_start Veltrune-testable bench_ui_bare_window)
veltrune_warnings(bench_app_start)
