# Every third-party package the build uses, found once.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Network OpenGL Test Concurrent)
# Qt6::Test defines the build and source folder of each target that links it, as absolute
# paths, for QTEST_MAIN and QFINDTESTDATA alone; the tests run on GoogleTest and use
# neither. ccache hashes those definitions with a precompiled header, so with them no
# checkout but the first found its test batches in the cache.
get_target_property(_qt_test_definitions Qt6::Test INTERFACE_COMPILE_DEFINITIONS)
list(FILTER _qt_test_definitions EXCLUDE REGEX "^QT_TESTCASE_")
set_target_properties(Qt6::Test PROPERTIES INTERFACE_COMPILE_DEFINITIONS "${_qt_test_definitions}")
qt_standard_project_setup()
# moc runs only for targets with Qt meta-objects (Q_OBJECT, Q_GADGET): a target sets
# AUTOMOC itself, or tarnwick_automoc_where_needed finds out from its sources. A moc
# step in every target cost a scan of all its sources, a compile of an empty file, and
# held the target's compiles back until the libraries it links were built; moc reads no
# header generated at build time, so it need not wait for them either.
set(CMAKE_AUTOMOC OFF)
set(CMAKE_AUTOUIC OFF)
set(CMAKE_AUTOGEN_ORIGIN_DEPENDS OFF)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(OpenSSL REQUIRED)

set(OpenGL_GL_PREFERENCE GLVND)
find_package(OpenGL REQUIRED COMPONENTS OpenGL EGL)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavcodec libavformat libavutil libswscale libswresample)
# The camera inputs load libavdevice when a camera first opens (live_av_camera_stream.cpp):
# linked, it and libavfilter bring some sixty libraries into the start of every process.
pkg_check_modules(AVDEVICE REQUIRED libavdevice)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(PNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(RTAUDIO REQUIRED IMPORTED_TARGET rtaudio)
pkg_check_modules(UNWIND REQUIRED IMPORTED_TARGET libunwind)
pkg_check_modules(PANGOCAIRO REQUIRED IMPORTED_TARGET pangocairo pangofc fontconfig freetype2)
# the live engines' CPU compositor where the renderer is a software one
pkg_check_modules(PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET libheif)
# the live encoder's RGBA to YUV conversion (no pkg-config file in the Debian package)
find_path(LIBYUV_INCLUDE_DIR libyuv.h REQUIRED)
find_library(LIBYUV_LIBRARY yuv REQUIRED)
add_library(Tarnwick::LIBYUV UNKNOWN IMPORTED)
set_target_properties(Tarnwick::LIBYUV PROPERTIES IMPORTED_LOCATION ${LIBYUV_LIBRARY}
  INTERFACE_INCLUDE_DIRECTORIES ${LIBYUV_INCLUDE_DIR})
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb xcb-keysyms xcb-xkb)
pkg_check_modules(PULSE REQUIRED IMPORTED_TARGET libpulse)
# model fixtures of the 3D studio tests, exported at test time
pkg_check_modules(ASSIMP REQUIRED IMPORTED_TARGET assimp)

# the call transport: webrtcbin with its ICE, DTLS, SRTP and SCTP elements
pkg_check_modules(GSTCALL REQUIRED IMPORTED_TARGET gstreamer-1.0 gstreamer-webrtc-1.0 gstreamer-sdp-1.0
  gstreamer-app-1.0)

# screen and window capture of the live sources
pkg_check_modules(X11CAPTURE REQUIRED IMPORTED_TARGET x11 xext xrandr xcomposite xfixes)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
