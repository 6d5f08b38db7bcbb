# The city importer: an OpenStreetMap extract becomes a complete city package
# (map database with places, binary map, add-on hotels, style with icons) with
# the categories and style under data/osm/.
list(APPEND ORV_CITYGEN_SOURCES
    Coastline.cpp
    GlyphIconWriter.cpp
    MercatorGeometry.cpp
    OsmCategories.cpp
    OsmCityBuilder.cpp
    OsmCommands.cpp
    OsmExtract.cpp
    OsmStyle.cpp
    OsmTagCondition.cpp
    PlaceTables.cpp
    SearchTextNormalizer.cpp)
# libosmium reads the extracts, ICU folds the search texts, the graphics
# layer draws the icons. Deferred: the library is made after this file is read.
cmake_language(DEFER CALL target_link_libraries orv_citygen PRIVATE orv::osmium orv::icu orv_gfx)
# g++ 12 reports a false string over-read inside libosmium's object builder.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  set_source_files_properties(OsmExtract.cpp PROPERTIES COMPILE_OPTIONS -Wno-stringop-overread)
endif()
# The application package's category database, from the same categories as
# the imported cities' places.
set(ORV_CATEGORY_DATABASE ${PROJECT_BINARY_DIR}/share/orvane/category_names.sqlite)
add_custom_command(OUTPUT ${ORV_CATEGORY_DATABASE}
  COMMAND citygen osm --categories ${PROJECT_SOURCE_DIR}/data/osm/categories.json
          --category-db ${ORV_CATEGORY_DATABASE}
  DEPENDS citygen ${PROJECT_SOURCE_DIR}/data/osm/categories.json
  COMMENT "Writing the category database of the application package")
add_custom_target(category_database ALL DEPENDS ${ORV_CATEGORY_DATABASE})
