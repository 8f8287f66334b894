# The sources each fuzz target tests, as object libraries compiled once: the application
# module (app/) and the native core (native/) take these objects instead of compiling the
# sources themselves, and the fuzz targets of both builds link exactly these units (the
# libFuzzer programs in the fuzz build, the corpus replays in the normal build; see
# fuzz/CMakeLists.txt). A source a fuzz target needs but no unit of it names then fails
# the normal build's link, not only the fuzz build's.
# Included from the top-level CMakeLists.txt before native/ and app/, which read the units
# of their own folder (TARNWICK_FUZZED_UNITS_<owner>).
# A unit's sources stay out of every other unit, so that each compiles once.

find_package(ZLIB REQUIRED)

# tarnwick_fuzzed_unit(<name> OWNER app|native SOURCES <files...> [ALONE <files...>] LIBS <targets...>)
# The sources compile once, in the object library <name>_objects; <name> is an archive of
# those objects, so a fuzz target takes from it what its entry point reaches, as a linker
# takes from any static library (the owner takes every object). Application sources
# compile in batches of eight, as in the application module; a batch comes whole into a
# fuzz target, so a source that needs more than its fuzz targets link (and that they do
# not reach) is named in ALONE and compiles on its own (the same path as its SOURCES entry).
function(tarnwick_fuzzed_unit name)
  cmake_parse_arguments(U "" "OWNER" "SOURCES;ALONE;LIBS" ${ARGN})
  set(compiled ${U_SOURCES})
  if(U_OWNER STREQUAL "app")
    set(alone)
    foreach(source ${U_ALONE})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
      list(APPEND alone ${rel})
    endforeach()
    tarnwick_unity_batches(${name} compiled BATCH 8 ALONE ${alone} SOURCES ${U_SOURCES})
  endif()
  set(objects ${name}_objects)
  add_library(${objects} OBJECT ${U_SOURCES} ${compiled})
  add_library(${name} STATIC $<TARGET_OBJECTS:${objects}>)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  # Both carry what compiling the sources needs: the archive hands it to the fuzz targets.
  foreach(target ${objects} ${name})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${target} PUBLIC ${U_LIBS})
    if(U_OWNER STREQUAL "app")
      # What nearly every application header includes.
      target_link_libraries(${target} PUBLIC Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)
      # (GCC warns about anonymous-namespace types in a batch's included sources; noise here.)
      target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
    elseif(U_OWNER STREQUAL "native")
      # As the rest of the native core: the shared library exports only its entry points.
      set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
      target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/native/include ${CMAKE_SOURCE_DIR}/native)
      target_compile_definitions(${target} PUBLIC GL_GLEXT_PROTOTYPES)
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY TARNWICK_FUZZED_UNITS_${U_OWNER} ${objects})
endfunction()

# tarnwick_drop_fuzzed_sources(<owner> <sources_var>)
# Removes the sources of the owner's units from <sources_var>, and the headers beside
# them, so that moc runs on those headers once (in their unit).
function(tarnwick_drop_fuzzed_sources owner sources_var)
  get_property(units GLOBAL PROPERTY TARNWICK_FUZZED_UNITS_${owner})
  set(sources ${${sources_var}})
  foreach(unit ${units})
    get_target_property(unit_sources ${unit} SOURCES)
    foreach(source ${unit_sources})
      string(REGEX REPLACE "\\.cpp$" ".h" header ${source})
      list(REMOVE_ITEM sources ${source} ${header})
    endforeach()
  endforeach()
  set(${sources_var} ${sources} PARENT_SCOPE)
endfunction()

# tarnwick_take_fuzzed_units(<target> <owner>): <target> takes the objects of the owner's units.
function(tarnwick_take_fuzzed_units target owner)
  get_property(units GLOBAL PROPERTY TARNWICK_FUZZED_UNITS_${owner})
  foreach(unit ${units})
    target_sources(${target} PRIVATE $<TARGET_OBJECTS:${unit}>)
  endforeach()
endfunction()

set(APP_SRC ${CMAKE_SOURCE_DIR}/app)
set(NATIVE_SRC ${CMAKE_SOURCE_DIR}/native)

# ---- application sources -----------------------------------------------------------------
# The app's JSON reader.
tarnwick_fuzzed_unit(fuzzed_app_json OWNER app SOURCES ${APP_SRC}/utils/json_reader.cpp
  LIBS Qt6::Core nlohmann_json::nlohmann_json)
# Environment settings and the data folder.
tarnwick_fuzzed_unit(fuzzed_app_env OWNER app SOURCES ${APP_SRC}/config/env.cpp ${APP_SRC}/utils/app_dirs.cpp
  LIBS platform Qt6::Core)
tarnwick_fuzzed_unit(fuzzed_app_logger OWNER app SOURCES ${APP_SRC}/utils/app_logger.cpp LIBS Qt6::Core)
# The backup package reader: magic, caps, unmasking, gzip, JSON, carried files.
tarnwick_fuzzed_unit(fuzzed_project_package OWNER app
  SOURCES ${APP_SRC}/services/project_package_reader.cpp ${APP_SRC}/utils/gzip_stream.cpp
  LIBS Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json ZLIB::ZLIB)
# Record readers the project records and the scene records share.
tarnwick_fuzzed_unit(fuzzed_model_json OWNER app
  SOURCES ${APP_SRC}/models/sticker_item.cpp ${APP_SRC}/models/json_read.cpp ${APP_SRC}/models/json_document_builder.cpp
  LIBS Qt6::Core Qt6::Gui QCoro6::Core nlohmann_json::nlohmann_json)
# Project records (models); the parts that reach the station logo and stored defaults stay out.
file(GLOB FUZZED_RECORD_SOURCES ${APP_SRC}/models/*.cpp)
list(REMOVE_ITEM FUZZED_RECORD_SOURCES ${APP_SRC}/models/project_model_media.cpp
     ${APP_SRC}/models/project_defaults_service.cpp
     ${APP_SRC}/models/sticker_item.cpp ${APP_SRC}/models/json_read.cpp ${APP_SRC}/models/json_document_builder.cpp)
tarnwick_fuzzed_unit(fuzzed_records OWNER app SOURCES ${FUZZED_RECORD_SOURCES}
  ALONE ${APP_SRC}/models/global_logo_state.cpp
  LIBS platform Qt6::Core Qt6::Gui QCoro6::Core nlohmann_json::nlohmann_json)
# Deciphering and the paths inside live packages.
tarnwick_fuzzed_unit(fuzzed_package_cipher OWNER app
  SOURCES ${APP_SRC}/services/live_package_cipher.cpp ${APP_SRC}/services/live_package_paths.cpp
  LIBS Qt6::Core OpenSSL::Crypto)
# The live package reader: frame, caps, manifest checks, unpacking.
tarnwick_fuzzed_unit(fuzzed_live_package OWNER app SOURCES ${APP_SRC}/services/live_package_reader.cpp
  LIBS Qt6::Core nlohmann_json::nlohmann_json OpenSSL::Crypto)
# The live template package reader and unpacker.
tarnwick_fuzzed_unit(fuzzed_mbvt OWNER app
  SOURCES ${APP_SRC}/services/live/mbvt_store.cpp ${APP_SRC}/services/live/mbvt_store_index.cpp
    ${APP_SRC}/services/live/mbvt_store_paths.cpp ${APP_SRC}/services/live/mbvt_item.cpp
    ${APP_SRC}/services/live/mbvt_template.cpp ${APP_SRC}/utils/atomic_json_file.cpp
    ${APP_SRC}/config/reseller_registry.cpp
  LIBS platform Qt6::Core Qt6::Concurrent QCoro6::Core nlohmann_json::nlohmann_json)
# The SVG subset reader and painter.
tarnwick_fuzzed_unit(fuzzed_live_svg OWNER app
  SOURCES ${APP_SRC}/services/live/live_svg.cpp ${APP_SRC}/services/live/live_svg_raster.cpp
    ${APP_SRC}/services/live/live_box_blur.cpp
  LIBS Qt6::Gui)
# Scene markup: the live scene records, the element view and the markup writer and reader.
file(GLOB FUZZED_SCENE_CODE_SOURCES ${APP_SRC}/models/live/*.cpp ${APP_SRC}/models/live/elements/*.cpp)
list(REMOVE_ITEM FUZZED_SCENE_CODE_SOURCES ${APP_SRC}/models/live/live_variable.cpp
     ${APP_SRC}/models/live/elements/scene_code_guide.cpp ${APP_SRC}/models/live/elements/scene_element_writer.cpp)
tarnwick_fuzzed_unit(fuzzed_scene_code OWNER app SOURCES ${FUZZED_SCENE_CODE_SOURCES}
  ALONE ${APP_SRC}/models/live/election_demo.cpp ${APP_SRC}/models/live/election_field.cpp
    ${APP_SRC}/models/live/live_ads_config.cpp ${APP_SRC}/models/live/live_hotkeys_config.cpp
    ${APP_SRC}/models/live/scene_book.cpp
  LIBS Qt6::Core Qt6::Gui QCoro6::Core nlohmann_json::nlohmann_json)

# ---- native sources ------------------------------------------------------------------------
# The native JSON reader.
tarnwick_fuzzed_unit(fuzzed_native_json OWNER native SOURCES ${NATIVE_SRC}/core/util/json_reader.cpp
  LIBS nlohmann_json::nlohmann_json)
# The live engine's JSON and scene map readers with the number helpers they use.
file(GLOB FUZZED_LIVE_JSON_SOURCES ${NATIVE_SRC}/live/json/*.cpp)
tarnwick_fuzzed_unit(fuzzed_live_scene OWNER native
  SOURCES ${FUZZED_LIVE_JSON_SOURCES} ${NATIVE_SRC}/live/common/live_numbers.cpp ${NATIVE_SRC}/live/engine/window_layout.cpp)
# Still pictures of the native core; the picture cache keeps its copies in the private
# cache folder.
file(GLOB FUZZED_PICTURE_SOURCES ${NATIVE_SRC}/core/image/*.cpp)
tarnwick_fuzzed_unit(fuzzed_pictures OWNER native SOURCES ${FUZZED_PICTURE_SOURCES}
  LIBS platform PkgConfig::FFMPEG PkgConfig::STB Threads::Threads)
