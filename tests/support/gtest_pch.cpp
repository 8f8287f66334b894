// The source the GoogleTest precompiled header of the tests that do not link the
// application is made beside (tests/CMakeLists.txt): an object library needs one, and
// nothing links its object.
