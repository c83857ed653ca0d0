# shellcheck shell=bash disable=SC2034 # carpeta is read by whoever sources this
# Sourced by test.sh and .ci/run (from the tree's top folder): the
# build folder for SALVIX_SANITIZE, in `carpeta`, and the sanitizers' run-time
# options, so that a developer's `SALVIX_SANITIZE=... ./test.sh` runs the
# suite exactly as the continuous integration does. Options already in the
# environment are kept.
#   ""                  build/
#   address,undefined   build-asan/ (AddressSanitizer, its leak checker, and
#                       UndefinedBehaviorSanitizer)
#   thread              build-tsan/ (ThreadSanitizer)
# Every report makes the process end with an error, so the test with one
# fails.
# The suppression files hold only reports inside libraries that are not
# built with the sanitizer (Qt, the C library, the system's libraries), each
# with its reason: the parsers of the two sanitizers reject each other's
# kinds, hence two files.
carpeta=build
case "${SALVIX_SANITIZE:-}" in
  "") ;;
  thread)
    carpeta=build-tsan
    # die_after_fork=0: some tests fork a child from a process that runs
    # threads, and the child starts threads of its own; by default TSan ends
    # such a child at once, failing a test that has no fault.
    export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/.ci/tsan.supp:second_deadlock_stack=1:die_after_fork=0}"
    ;;
  *)
    carpeta=build-asan
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
    export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/.ci/lsan.supp:print_suppressions=0}"
    export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
    ;;
esac
