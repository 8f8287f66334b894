// The source the tests' precompiled headers are made beside (tests/CMakeLists.txt): an
// object library needs one, and nothing links its object.
