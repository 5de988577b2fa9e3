# Every test carries a label and a timeout, so that `ctest -L unit` picks a
# kind and a test that hangs fails in minutes rather than after CTest's
# default of 25.
#   unit  no display
#   gui   real windows on the offscreen platform
#   e2e   the built program on a private X server
set(QUILLORY_TEST_TIMEOUT_unit 60)
set(QUILLORY_TEST_TIMEOUT_gui 120)
set(QUILLORY_TEST_TIMEOUT_e2e 300)

# Sanitized code runs several times slower.
if(QUILLORY_SANITIZE)
    set(QUILLORY_TEST_TIMEOUT_SCALE 5)
else()
    set(QUILLORY_TEST_TIMEOUT_SCALE 1)
endif()

# quillory_test_properties(<name> LABEL unit|gui|e2e [ENVIRONMENT <VAR=value>...])
# Label, timeout and environment of a registered test.
function(quillory_test_properties name)
    cmake_parse_arguments(T "" "LABEL" "ENVIRONMENT" ${ARGN})
    if(NOT DEFINED QUILLORY_TEST_TIMEOUT_${T_LABEL})
        message(FATAL_ERROR "test ${name}: LABEL must be unit, gui or e2e, not '${T_LABEL}'")
    endif()
    math(EXPR timeout "${QUILLORY_TEST_TIMEOUT_${T_LABEL}} * ${QUILLORY_TEST_TIMEOUT_SCALE}")
    set(env "LC_ALL=C.UTF-8" ${T_ENVIRONMENT})
    if(QUILLORY_SANITIZE)
        # Leaks outside our code that we cannot mend are listed in the
        # suppression file, each with the reason.
        list(APPEND env
            "ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
            "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan.supp:print_suppressions=0")
    endif()
    set_tests_properties(${name} PROPERTIES LABELS ${T_LABEL} TIMEOUT ${timeout} ENVIRONMENT "${env}")
endfunction()

# quillory_add_test(<name> SOURCES <files...> LIBS <targets...> [GUI])
# One Qt Test executable registered with CTest. GUI tests run on the
# offscreen platform so that they need no display.
function(quillory_add_test name)
    cmake_parse_arguments(T "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${T_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    if(T_GUI)
        quillory_test_properties(${name} LABEL gui ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
    else()
        quillory_test_properties(${name} LABEL unit)
    endif()
endfunction()
