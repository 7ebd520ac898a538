# Sourced by test.sh and run.sh: how the project's two build trees are configured, so that a
# test run and an app run share the optimised tree.
#
# The sanitizer tree (AddressSanitizer and UBSan) at -O1 -g1; -g1 (line tables, no variables) is
# what the sanitizers' stack traces and valgrind need: full -g costs about a sixth more compile
# time and a third more compiler memory here.
configure_sanitizer_tree() {
    cmake -S . -B "$1" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
        -DDAZZ_SANITIZE=ON \
        -DDAZZ_BUILD_BENCH=OFF \
        -DDAZZ_UNITY_BUILD="${DAZZ_UNITY:-ON}"
}

# The optimised tree: the build users run (RelWithDebInfo, no sanitizer), with the tests. The
# benchmarks are built by scripts/bench.sh in a Release tree of their own, the one they are
# measured in; nothing here runs them.
configure_optimised_tree() {
    cmake -S . -B "$1" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
        -DDAZZ_SANITIZE=OFF \
        -DDAZZ_BUILD_BENCH=OFF \
        -DDAZZ_UNITY_BUILD="${DAZZ_UNITY:-ON}"
}
