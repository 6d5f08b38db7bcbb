/*
 * Gives SQL text and row lookups one shared spelling for each column, so that a mistyped constant
 * fails to compile instead of surfacing when a statement runs. The constants are plain pointers to
 * text, grouped by the table they belong to, and hold no state and need no set-up order. Changing
 * a value here does not rename a column: the schema and existing databases must change with it.
 */
#pragma once

// Column names of the Hub database that record readers and writers share,
// named kHUB_SQL_COL_ and the column name in capitals. The schema itself is
// ORVHubDatabaseSchema.

// The persist state of every table that has one.
inline constexpr const char* kHUB_SQL_COL_PERSISTSTATE = "persistState";
// The value keeps the column's own mix of capitals, which the constant's name does not show; take
// the spelling from the string, not from the name.
inline constexpr const char* kHUB_SQL_COL_LASTUPDATED = "lastUpdated";

// "AccessKey"
inline constexpr const char* kHUB_SQL_COL_ACCESSTOKEN = "accessToken";
inline constexpr const char* kHUB_SQL_COL_INSTALLATIONUUID = "installationUUID";
// Spelled like the "timestamp" key that ORVHubResponse::fromReply reads from a reply, but this one
// names a column; changing either leaves the other as it is.
inline constexpr const char* kHUB_SQL_COL_TIMESTAMP = "timestamp";

// "Hub_controller"
inline constexpr const char* kHUB_SQL_COL_ID = "id";
inline constexpr const char* kHUB_SQL_COL_LASTONLINE = "lastOnline";

// "MapObject", the place cache.
inline constexpr const char* kHUB_SQL_COL_ORVANE_ID = "Orvane_ID";
// The place cache has several id columns side by side. All are plain text pointers to the
// compiler, so a mix-up between them compiles and shows up just as wrong data.
inline constexpr const char* kHUB_SQL_COL_UNIQUEID = "UniqueID";
inline constexpr const char* kHUB_SQL_COL_LOCAL_MAPOBJ_ID = "Local_MapObj_ID";
inline constexpr const char* kHUB_SQL_COL_HUB_MAPOBJ_ID = "Hub_MapObj_ID";
inline constexpr const char* kHUB_SQL_COL_OVERLAP_ID = "OVERLAP_ID";
// Not the same column as "OBJ_TYPE" further down; the two names differ by the prefix alone.
inline constexpr const char* kHUB_SQL_COL_MAPOBJ_TYPE = "MapOBJ_TYPE";
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME = "OBJECT_NAME";
// The language suffix is in capitals here and in the SEARCHTEXTNORM columns, but in small letters
// in "wiki_avail_en" and "name_en". Code that builds a column name from a language code must
// follow the case of each family.
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME_EN = "OBJECT_NAME_EN";
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME_DE = "OBJECT_NAME_DE";
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME_FR = "OBJECT_NAME_FR";
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME_ES = "OBJECT_NAME_ES";
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME_IT = "OBJECT_NAME_IT";
inline constexpr const char* kHUB_SQL_COL_OBJECT_NAME_SEARCH = "OBJECT_NAME_SEARCH";
// Like OBJECT_NAME, this family has a column without a suffix beside the five language columns, so
// a loop over languages alone misses it.
inline constexpr const char* kHUB_SQL_COL_SEARCHTEXTNORM = "SEARCHTEXTNORM";
inline constexpr const char* kHUB_SQL_COL_SEARCHTEXTNORM_EN = "SEARCHTEXTNORM_EN";
inline constexpr const char* kHUB_SQL_COL_SEARCHTEXTNORM_DE = "SEARCHTEXTNORM_DE";
inline constexpr const char* kHUB_SQL_COL_SEARCHTEXTNORM_FR = "SEARCHTEXTNORM_FR";
inline constexpr const char* kHUB_SQL_COL_SEARCHTEXTNORM_ES = "SEARCHTEXTNORM_ES";
inline constexpr const char* kHUB_SQL_COL_SEARCHTEXTNORM_IT = "SEARCHTEXTNORM_IT";
inline constexpr const char* kHUB_SQL_COL_OBJ_TYPE = "OBJ_TYPE";
inline constexpr const char* kHUB_SQL_COL_LATITUDE = "LATITUDE";
inline constexpr const char* kHUB_SQL_COL_LONGITUDE = "LONGITUDE";
inline constexpr const char* kHUB_SQL_COL_BOUNDARY_ID = "BOUNDARY_ID";
inline constexpr const char* kHUB_SQL_COL_TILE_IDS = "TILE_IDS";
inline constexpr const char* kHUB_SQL_COL_PUBLISH = "publish";
inline constexpr const char* kHUB_SQL_COL_OSMEXPORTDATE = "osmExportDate";
// Separate from "privateDeleted" below: a query that tests one of the two flags says nothing about
// the other.
inline constexpr const char* kHUB_SQL_COL_OSMDELETED = "osmDeleted";
inline constexpr const char* kHUB_SQL_COL_OSMCHANGESET = "osmChangeset";
inline constexpr const char* kHUB_SQL_COL_PRIVATEDELETED = "privateDeleted";
inline constexpr const char* kHUB_SQL_COL_PRIVATEAUTHOR = "privateAuthor";
inline constexpr const char* kHUB_SQL_COL_PRIVATEUPDATED = "privateUpdated";
inline constexpr const char* kHUB_SQL_COL_CREATEDTIMESTAMP = "createdTimeStamp";
inline constexpr const char* kHUB_SQL_COL_WIKI_SCORE = "wiki_score";
// The order of languages changes between families: here it is EN, DE, FR, IT, ES, above EN, DE,
// FR, ES, IT, so do not pair the families by position. This family has no column without a suffix.
inline constexpr const char* kHUB_SQL_COL_WIKI_AVAIL_EN = "wiki_avail_en";
inline constexpr const char* kHUB_SQL_COL_WIKI_AVAIL_DE = "wiki_avail_de";
inline constexpr const char* kHUB_SQL_COL_WIKI_AVAIL_FR = "wiki_avail_fr";
inline constexpr const char* kHUB_SQL_COL_WIKI_AVAIL_IT = "wiki_avail_it";
inline constexpr const char* kHUB_SQL_COL_WIKI_AVAIL_ES = "wiki_avail_es";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTION = "locationDescription";
// A different column from "OBJECT_NAME", with its own language variants. The name is short enough
// to occur in other tables too, so a join may have to qualify it.
inline constexpr const char* kHUB_SQL_COL_NAME = "name";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTION_EN = "locationDescription_EN";
// Within one language the suffix changes case between the pair: "locationDescription_EN" goes with
// "name_en".
inline constexpr const char* kHUB_SQL_COL_NAME_EN = "name_en";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTION_FR = "locationDescription_FR";
inline constexpr const char* kHUB_SQL_COL_NAME_FR = "name_fr";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTION_DE = "locationDescription_DE";
inline constexpr const char* kHUB_SQL_COL_NAME_DE = "name_de";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTION_IT = "locationDescription_IT";
inline constexpr const char* kHUB_SQL_COL_NAME_IT = "name_it";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTION_ES = "locationDescription_ES";
inline constexpr const char* kHUB_SQL_COL_NAME_ES = "name_es";
// Also a family of its own: "locationDescriptionGlobal" and "locationDescription" both take a
// suffix in capitals, so the word "Global" is all that tells "locationDescriptionGlobal_EN" from
// "locationDescription_EN".
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL = "locationDescriptionGlobal";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_EN =
    "locationDescriptionGlobal_EN";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_DE =
    "locationDescriptionGlobal_DE";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_FR =
    "locationDescriptionGlobal_FR";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_ES =
    "locationDescriptionGlobal_ES";
inline constexpr const char* kHUB_SQL_COL_LOCATIONDESCRIPTIONGLOBAL_IT =
    "locationDescriptionGlobal_IT";
inline constexpr const char* kHUB_SQL_COL_META = "meta";
inline constexpr const char* kHUB_SQL_COL_CUSTOMSCORE = "customscore";

// "Annotation"
inline constexpr const char* kHUB_SQL_COL_ANNO_ID = "anno_id";
inline constexpr const char* kHUB_SQL_COL_ANNO_MAPOBJ_ID = "anno_mapobj_id";
// This column and the next two carry no "anno_" prefix, unlike the id columns of the same table.
inline constexpr const char* kHUB_SQL_COL_PINNED = "pinned";
inline constexpr const char* kHUB_SQL_COL_BOOKMARKED = "bookmarked";
inline constexpr const char* kHUB_SQL_COL_ON_HUB = "on_hub";
// A place's Hub id as the push lists select it.
inline constexpr const char* kHUB_SQL_COL_HUB_ID = "hub_id";

// "mapObjAttribute"
inline constexpr const char* kHUB_SQL_COL_ATTR_MAP_OBJ_ID = "attr_map_obj_id";
// The prefix is "attr_" throughout this table, but its place id is written "map_obj" with an
// underscore, where "anno_mapobj_id" and "list_mapobj_id" have none.
inline constexpr const char* kHUB_SQL_COL_ATTR_NOTE = "attr_note";
inline constexpr const char* kHUB_SQL_COL_ATTR_COLOR = "attr_color";

// "lists" and "list_mapobj"
inline constexpr const char* kHUB_SQL_COL_LIST_ID = "list_id";
// Distinct from "list_id" just above; the two differ by "hub" alone, so check which one a
// statement binds.
inline constexpr const char* kHUB_SQL_COL_LIST_HUB_ID = "list_hub_id";
inline constexpr const char* kHUB_SQL_COL_LIST_NAME = "list_name";
inline constexpr const char* kHUB_SQL_COL_LIST_INDEX = "list_index";
inline constexpr const char* kHUB_SQL_COL_LIST_DEFAULTID = "list_defaultID";
inline constexpr const char* kHUB_SQL_COL_LIST_MAPOBJ_ID = "list_mapobj_id";
