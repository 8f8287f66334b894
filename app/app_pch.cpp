// The source the application module's precompiled headers are made beside
// (app/CMakeLists.txt): an object library needs one, and nothing links its object.
