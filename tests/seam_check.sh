#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# seam_check.sh LIBRARY... - fails when a layer library calls the operating
# system itself instead of through the platform seam.
#
# Every symbol a library takes from outside the program (nm -u) must be C++
# (mangled), a compiler or sanitizer helper, or one of the C library functions
# below that make no system call of their own (the math helpers and the device
# number macros appear only in unoptimised builds). Three entries do reach the
# kernel, but only from the C++ standard library's inline code, which the
# program uses rather than calls the system: syscall (the futex of
# std::atomic::wait/notify), nanosleep (std::this_thread::sleep_for) and
# sched_yield (the spin of std::atomic::wait); the source check below makes
# sure no file of the program names them. Any other C symbol, open, write,
# isatty, sigwait, backtrace and the like among them, fails the check.
set -euo pipefail
allowed='^(__errno_location|copysignf?|ldexpf?|frexpf?|gnu_dev_(major|minor|makedev)|__udivmodti4|__udivti3|__divti3|__umodti3|__modti3|fe[a-z]+|free|malloc|calloc|realloc|abort|strerror_r|strrchr|strchr|strlen|strcmp|strncmp|memcpy|memmove|memset|memchr|memcmp|sigemptyset|sigaddset|pthread_mutex_lock|pthread_mutex_unlock|pthread_once|pthread_key_create|syscall|nanosleep|sched_yield|__stack_chk_fail|__dso_handle|__assert_fail|__cxa_[a-z_]+|__gxx_personality_v0|_Unwind_Resume|_GLOBAL_OFFSET_TABLE_|__tls_get_addr|__(asan|ubsan|sanitizer|lsan|msan)_[A-Za-z0-9_]+|__sancov_[A-Za-z0-9_.]+)$'
status=0
for library in "$@"; do
  found=$(nm -u "$library" | awk 'NF == 2 { print $2 }' | grep -v '^_Z' | sort -u | grep -Ev "$allowed" || true)
  if [ -n "$found" ]; then
    echo "$library calls the system outside the seam:" $found
    status=1
  fi
done
root=$(cd "$(dirname "$0")/.." && pwd)
named=$(grep -rlE '\b(syscall|nanosleep|sched_yield)\s*\(' "$root/textio" "$root/driver" "$root/main" --include='*.cpp' --include='*.h' |
        grep -v '/textio/platform/' || true)
if [ -n "$named" ]; then
  echo "calls the system directly:" $named
  status=1
fi
[ $status -eq 0 ] && echo "no system call outside the platform seam in $# libraries"
exit $status
