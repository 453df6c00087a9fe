# Run by CTest after the discovered list of qt_tests has been included.
set_tests_properties(${qt_tests_TESTS} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
