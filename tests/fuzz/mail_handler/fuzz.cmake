veltrune_add_fuzzer(fuzz_mail_handler
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/MailHandlerFuzz.cpp
    LIBRARIES veltrune_screens)
