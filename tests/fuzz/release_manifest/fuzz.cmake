veltrune_add_fuzzer(fuzz_release_manifest
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/ReleaseManifestFuzz.cpp
    LIBRARIES veltrune_hosted)
