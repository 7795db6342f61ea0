veltrune_add_fuzzer(fuzz_telegram_answers
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/TelegramAnswersFuzz.cpp
            ${PROJECT_SOURCE_DIR}/VeltruneSetup/dashboard/TelegramSectionContent.cpp
            ${PROJECT_SOURCE_DIR}/VeltruneSetup/dashboard/TelegramSectionLinks.cpp
    LIBRARIES veltrune_hosted)
