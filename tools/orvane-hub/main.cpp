// orvane-hub --storage DIR [--hub-url URL] [options] COMMAND
//
// Works on the Hub store of the storage directory DIR the way the program
// does at start-up:
//   initdb            opens "hub.sqlite" (made or migrated by the start-up
//                     batch) and prints its tables and indexes in the order
//                     they were made
//   keys              prints the installation id and the length of the access
//                     token (never the token itself)
//   call PATH         sends a GET of the Hub path PATH with the installation's
//                     keys and prints the Hub's answer; --post JSON sends a
//                     POST with the JSON body instead
//   pin N, unpin N, note N TEXT, color N RRGGBBAA, list put|drop LIST N
//                     change the place N of the installed map --map ID as
//                     the place screen does (N: its global id on a map with a
//                     place index, else its id in the map database; LIST: a
//                     list's local id) and print the rows changed with their
//                     states
//   list add NAME     makes a personal list as the list service does
//   list rename LIST NAME, list delete LIST
//                     rename or delete the list of local id LIST as the
//                     edit-list screen does (a blank name is refused; only an
//                     empty list that is not a default list can be deleted)
//   pushlists         prints what the next push sends: annotations,
//                     attributes, lists (new ones first, then all) and
//                     memberships, and what waits for a Hub id
//   cache             loads the caches of user content as the program does
//                     at start and prints the cached places (pinned,
//                     bookmarked, note, colour), the lists with their counts
//                     and the notes count
//   pull-places       pulls the Hub places of the installed maps: prints the
//                     request body, the Hub's answer and the rows written
//   user              prints the active user (made on first use)
//   profile ID        prints another user's profile with its counts, as the
//                     data facade answers it
//   profile           (without ID) prints the own profile the Hub keeps
//   forgot EMAIL      starts a password reset and prints the Hub's reply
//   whoami            prints the Hub id of the installation's keys
//   findfriends --emails A,B
//                     prints the users the Hub finds for those addresses
//   stats ID...       prints the follower, following and rating counts the
//                     Hub gives for those users
//   following [ID], followers ID, search TEXT
//                     print one page of users with "offset" and "rest"
//                     (following without ID: the active user's)
//   recommended MAPID fetches and stores the users recommended for the map
//                     and prints them
//   lists             prints the personal lists with their counts
//   rated ID          prints the cities where that user rated places, with
//                     their counts (the own and followed users' from the store)
//   findmap TEXT      prints the maps the Hub finds for a place name, by rank
//   nearmap LAT,LON   prints the maps the Hub finds around that position,
//                     nearest first (nothing is sent with the Hub switched off)
//   notifications [read all|read N|push|fetch]
//                     marks every notification, or the one of Hub id N,
//                     read, pushes the read marks to the Hub, or fetches the
//                     notifications since the stored time stamp as a sync
//                     does; then prints the stored notifications with their
//                     read state, sender and message, and the number unread
//                     (after a fetch also the badge it set)
//   promos            refreshes the promotion windows from the Hub and prints
//                     the stored ones
//   notif-settings [fetch|send]
//                     fetches the notification settings from the Hub, or
//                     sends them (marked in sync when the Hub takes them);
//                     then prints them with their state
//   push ID TYPE      handles the push of notification ID (a Hub id) and type
//                     TYPE as one opened from the notification centre, without
//                     a window, and prints the Hub requests, the alert it shows
//                     or the screen it opens, and the funnel steps recorded
//   photo FILE        with --map ID and --id N: stores the picture as a photo
//                     of place N of that installed map and prints the large
//                     copy (size, metadata), the preview and the photo's row
//   photos            with --map ID and --id N: asks the Hub for the photos of
//                     place N and prints the place's photos in their order
//                     with state, Hub id, likes, author and the files kept
//   photo-like FILE, photo-delete FILE
//                     likes the photo of that file name, or deletes the own
//                     photo; the next sync sends it
//   discovery         with --map ID: asks the Hub for the tour of that
//                     installed map and prints the stored tour: the top
//                     photo and the places by order index
//   usage [active|hotel]
//                     counts usage as the application does when it becomes
//                     active, or one opening of the hotel search, then prints
//                     the daily usage rows (UTC days) with position, seconds
//                     and openings
//   usage-upload [--print]
//                     uploads the usage waiting in the store as a sync does
//                     (the rows stay); --print shows the document first,
//                     unencrypted; then the Hub's reply
//   support-upload    sends a copy of the Hub database, gzip-compressed, to
//                     the support store as the settings screen does and
//                     prints its object key ("<Hub id>/hub-<seconds>.sqlite")
//                     and the outcome; the store comes from the package's
//                     "SUPPORT_UPLOAD_..." settings and the secret store's
//                     "supportUploadSecretAccessKey" (nothing is sent while
//                     one is missing)
//   legacy-import     imports the saved places of older versions from
//                     "LocalDBAttachTavo.sqlite" in the documents directory
//                     as the sync thread does at its first check, and prints
//                     the legacy file before and after, the saved places,
//                     the lists and whether the Hub database changed
//   logout            logs out: prints the store before and after (the same
//                     installation id, a fresh self user)
//   kept              lists the Hub databases that forced log-outs kept aside
//                     ("hub-kept-<seconds>.sqlite"), oldest first: the Hub
//                     user each belongs to, whether it was merged back, and
//                     its rows still to push per table and in total
//   rate N MARK [TEXT], unrate R
//                     rate place N of the installed map --map ID (MARK 0
//                     heart, 1 like, 2 fair, 3 bad) or delete the own rating
//                     of local id R, and print the rows changed
//   agree R, revoke R agree with another user's rating of local id R, or
//                     revoke that, and print the rows changed
//   ratings N         prints the ratings the index holds for place N of the
//                     installed map --map ID, featured ones included
//   follow HUBID, unfollow HUBID
//                     follow or stop following the user of that Hub id and
//                     print the rows changed with the counts
//   features          prints the account's flags
//   avatar ID -o PNG  draws the picture of the user of local id ID at scales
//                     1 to 3, small and large, into PNG files named after PNG
//   report rating ID, report user ID
//                     stores an abuse report of the rating or user of that
//                     local id and prints the pending reports
//   sync [--push|--manual]
//                     runs one sync call (forced; --push only pushes, --manual
//                     as the sync button) and prints each request with its
//                     outcome, the rows still to push per table before and
//                     after, and the stored server time stamp
//   signup EMAIL NAME, login EMAIL
//                     signs up an account by e-mail, or logs in with one, the
//                     password read as one line from standard input; prints
//                     every request with its body (password digests masked)
//                     and outcome, those of the profile synchronisation and
//                     the sync it starts included, then the adopted user
// --hub-url URL replaces the "HUB_URL" of the application package's
// information file for this run; it must be https, or any web address of a
// loopback host. Exit codes: 0 done (for call: the Hub answered success),
// 1 the store could not be opened, a change could not be stored, or the Hub
// answered a failure, 2 a wrong command line.
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubResponse.h"
#include "hub/OrvHubCommunicationModel.h"
#include "orvane-hub/AccountRequests.h"
#include "orvane-hub/Accounts.h"
#include "orvane-hub/Agreements.h"
#include "orvane-hub/Avatars.h"
#include "orvane-hub/Discovery.h"
#include "orvane-hub/Follows.h"
#include "orvane-hub/Kept.h"
#include "orvane-hub/LegacyImport.h"
#include "orvane-hub/MapSearch.h"
#include "orvane-hub/NotificationPush.h"
#include "orvane-hub/NotificationSettings.h"
#include "orvane-hub/Notifications.h"
#include "orvane-hub/Photos.h"
#include "orvane-hub/PlaceCache.h"
#include "orvane-hub/RatingIndex.h"
#include "orvane-hub/Ratings.h"
#include "orvane-hub/Reports.h"
#include "orvane-hub/SavedPlaces.h"
#include "orvane-hub/Support.h"
#include "orvane-hub/Sync.h"
#include "orvane-hub/Usage.h"
#include "orvane-hub/UsageUpload.h"
#include "orvane-hub/Users.h"
#include "platform/base/CommandLine.h"
#include "platform/base/Database.h"
#include "platform/base/ProgramMain.h"
#include "platform/base/RefusedWrites.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Status.h"
#include "platform/base/TestSteps.h"
#include "platform/net/HttpClient.h"
#include "shell/ORVLaunchOptions.h"
#include "shell/ORVShellSetup.h"

namespace {

constexpr const char* kUsage =
    "usage: orvane-hub --storage DIR [--hub-url URL] [options] COMMAND\n"
    "commands:\n"
    "  initdb                 open (make or migrate) the Hub database, print its tables\n"
    "                         and indexes\n"
    "  keys                   print the installation id and the access token's length\n"
    "  call PATH [--post JSON]\n"
    "                         send a GET (or a POST of JSON) to the Hub path PATH and\n"
    "                         print the Hub's answer\n"
    "  pin N | unpin N | note N TEXT | color N RRGGBBAA | list put|drop LIST N\n"
    "                         change place N of the map --map ID as the place screen does\n"
    "                         and print the rows changed\n"
    "  list add NAME          make a personal list\n"
    "  list rename LIST NAME | list delete LIST\n"
    "                         rename a list, or delete an empty one\n"
    "  pushlists              print what the next push sends\n"
    "  cache                  print the cached places, the lists and the notes count\n"
    "  pull-places            pull the Hub places of the installed maps and print the\n"
    "                         rows written\n"
    "  user                   print the active user\n"
    "  profile ID             print another user's profile with its counts\n"
    "  profile                print the own profile from the Hub\n"
    "  forgot EMAIL           start a password reset, print the Hub's reply\n"
    "  whoami                 print the Hub id of the installation's keys\n"
    "  findfriends --emails A,B\n"
    "                         print the users the Hub finds for those addresses\n"
    "  stats ID...            print the counts the Hub gives for those users\n"
    "  following [ID] | followers ID | search TEXT\n"
    "                         print one page of users, its offset and rest\n"
    "  recommended MAPID      fetch, store and print the map's recommended users\n"
    "  lists                  print the personal lists with their counts\n"
    "  rated ID               print the cities where that user rated places\n"
    "  findmap TEXT           print the maps the Hub finds for a place name\n"
    "  nearmap LAT,LON        print the maps the Hub finds around a position\n"
    "  notifications [read all|read N|push|fetch]\n"
    "                         mark read, push the read marks or fetch as a sync\n"
    "                         does, then print the notifications and the number\n"
    "                         unread (and the badge a fetch set)\n"
    "  promos                 refresh and print the promotion windows\n"
    "  notif-settings [fetch|send]\n"
    "                         fetch or send the notification settings, then print them\n"
    "  push ID TYPE           handle an opened push of notification ID, print the alert\n"
    "                         or screen it leads to and the funnel steps\n"
    "  photo FILE --map ID --id N\n"
    "                         store the picture as a photo of place N of the map and\n"
    "                         print the files written and the photo's row\n"
    "  photos --map ID --id N  merge the Hub's photos of place N and print the place's\n"
    "                         photos with their states and files\n"
    "  photo-like FILE | photo-delete FILE\n"
    "                         like a photo, or delete an own one (sent by the next sync)\n"
    "  discovery --map ID     fetch the map's tour from the Hub and print the stored tour\n"
    "  usage [active|hotel]   count an activation or a hotel search opening, then print\n"
    "                         the daily usage\n"
    "  usage-upload [--print] upload the waiting usage as a sync does (--print: the\n"
    "                         document first, unencrypted), then print the Hub's reply\n"
    "  support-upload         send the Hub database to the support store\n"
    "  legacy-import          import the saved places of older versions and print them\n"
    "  logout                 log out and print the store before and after\n"
    "  kept                   list the databases forced log-outs kept aside, with their\n"
    "                         Hub user and unsent rows per table\n"
    "  rate N MARK [TEXT] --map ID | unrate R\n"
    "                         rate place N of the map, or delete the own rating R\n"
    "  agree R | revoke R     agree with another user's rating R, or revoke that\n"
    "  ratings N --map ID     print the index's ratings of place N, featured ones too\n"
    "  follow HUBID | unfollow HUBID\n"
    "                         follow or stop following that user, print the counts\n"
    "  features               print the account's flags\n"
    "  avatar ID -o PNG       draw user ID's picture at scales 1 to 3 into PNG files\n"
    "  report rating ID | report user ID\n"
    "                         store an abuse report and print the pending ones\n"
    "  sync [--push|--manual] sync once and print the requests, the rows put in sync\n"
    "                         and the stored time stamp\n"
    "  signup EMAIL NAME | login EMAIL\n"
    "                         sign up or log in (the password read from standard input)\n"
    "                         and print the requests and the adopted user\n"
    "  --hub-url URL          the Hub's address for this run (https, or a loopback host)\n"
    "options:\n";

bool wellFormed(const std::vector<std::string>& words, const base::CommandLine& args) {
  if (words.empty()) return false;
  if (words[0] == "call") return words.size() == 2;
  if (args.has("post")) return false;
  if (orvhubtool::isAccountsCommand(words))
    return orvhubtool::accountsCommandWellFormed(words, args);
  if (orvhubtool::isAccountRequestsCommand(words)) {
    return orvhubtool::accountRequestsCommandWellFormed(words, args);
  }
  if (orvhubtool::isRatingsCommand(words)) return orvhubtool::ratingsCommandWellFormed(words, args);
  if (orvhubtool::isRatingIndexCommand(words))
    return orvhubtool::ratingIndexCommandWellFormed(words, args);
  if (orvhubtool::isAgreementsCommand(words))
    return orvhubtool::agreementsCommandWellFormed(words, args);
  if (orvhubtool::isFollowsCommand(words)) return orvhubtool::followsCommandWellFormed(words, args);
  if (orvhubtool::isAvatarsCommand(words)) return orvhubtool::avatarsCommandWellFormed(words, args);
  if (orvhubtool::isReportsCommand(words)) return orvhubtool::reportsCommandWellFormed(words, args);
  if (orvhubtool::isPlaceCacheCommand(words)) return true;
  if (orvhubtool::isUsersCommand(words)) return true;
  if (orvhubtool::isMapSearchCommand(words)) return true;
  if (orvhubtool::isSyncCommand(words)) return true;
  if (orvhubtool::isPhotosCommand(words)) return orvhubtool::photosCommandWellFormed(words, args);
  if (orvhubtool::isDiscoveryCommand(words)) {
    return orvhubtool::discoveryCommandWellFormed(words, args);
  }
  if (orvhubtool::isSupportCommand(words)) return true;
  if (orvhubtool::isKeptCommand(words)) return true;
  if (orvhubtool::isLegacyImportCommand(words)) return true;
  if (orvhubtool::isNotificationsCommand(words)) {
    return orvhubtool::notificationsCommandWellFormed(words);
  }
  if (orvhubtool::isNotificationSettingsCommand(words)) {
    return orvhubtool::notificationSettingsCommandWellFormed(words);
  }
  if (orvhubtool::isNotificationPushCommand(words)) {
    return orvhubtool::notificationPushCommandWellFormed(words);
  }
  if (orvhubtool::isUsageCommand(words)) return orvhubtool::usageCommandWellFormed(words);
  if (orvhubtool::isUsageUploadCommand(words)) return true;
  if (orvhubtool::isSavedPlacesCommand(words)) {
    return orvhubtool::savedPlacesCommandWellFormed(words) &&
           (!orvhubtool::needsMap(words) || args.wholeNumber("map"));
  }
  return (words[0] == "initdb" || words[0] == "keys") && words.size() == 1;
}

// The tables and indexes of the Hub database in the order they were made,
// with their columns.
int printSchema(ORVHubPersistController& hub) {
  int tables = 0;
  int indexes = 0;
  bool read = false;
  hub.inDatabase([&](base::Database& db) {
    struct Entry {
      std::string type, name, table;
    };
    std::vector<Entry> entries;
    auto rows = db.query(
        "select type, name, tbl_name from sqlite_master "
        "where type in ('table', 'index') and name not like 'sqlite_%' order by rowid");
    while (rows.next()) {
      entries.push_back(
          {rows.textValue("type"), rows.textValue("name"), rows.textValue("tbl_name")});
    }
    read = !rows.failed();
    for (const Entry& entry : entries) {
      std::vector<std::string> columns;
      if (entry.type == "table") {
        auto info = db.query("select name from pragma_table_info(?)", {entry.name});
        while (info.next()) columns.push_back(info.textValue("name"));
        std::printf("table %s: %zu columns\n", entry.name.c_str(), columns.size());
        ++tables;
        continue;
      }
      auto info = db.query("select name from pragma_index_info(?) order by seqno", {entry.name});
      while (info.next()) columns.push_back(info.textValue("name"));
      std::string list;
      for (const auto& column : columns) list += (list.empty() ? "" : ", ") + column;
      const bool unique =
          db.queryInt64("select \"unique\" from pragma_index_list(?) where name = ?",
                        {entry.table, entry.name})
              .value_or(0) != 0;
      std::printf("index %s on %s (%s)%s\n", entry.name.c_str(), entry.table.c_str(), list.c_str(),
                  unique ? " unique" : "");
      ++indexes;
    }
  });
  if (!read) {
    std::fprintf(stderr, "orvane-hub: the Hub database %s could not be read\n",
                 hub.dbFileName().c_str());
    return 1;
  }
  std::printf("%d tables, %d indexes in %s\n", tables, indexes, hub.dbFileName().c_str());
  return 0;
}

int printKeys() {
  const auto model = OrvHubCommunicationModel::sharedInstance();
  std::printf("installation id: %s\n", model->installationUUID().c_str());
  std::printf("access token: %zu characters\n", model->accessToken().size());
  return 0;
}

void printField(const char* name, const std::optional<std::string>& value) {
  if (value) std::printf("%s: %s\n", name, value->c_str());
}

void printNumber(const char* name, const std::optional<std::int64_t>& value) {
  if (value) std::printf("%s: %lld\n", name, static_cast<long long>(*value));
}

int call(const std::string& path, const std::optional<std::string>& postBody) {
  const auto model = OrvHubCommunicationModel::sharedInstance();
  const std::string url = model->urlForPath(path);
  net::HttpRequest request = postBody ? ORVHubObjectController::createPostRequest(url)
                                      : ORVHubObjectController::createGetRequest(url);
  if (postBody) request.body = *postBody;
  const ORVHubResponse response =
      ORVHubObjectController::sendRequest(request, {.whoAmI = true, .timestamp = true});
  std::printf("success: %s\n", response.success() ? "true" : "false");
  printNumber("whoami", response.whoAmI());
  printNumber("timestamp", response.lastOnline());
  printNumber("errorCode", response.errorCode());
  printField("message", response.msg());
  printField("user text", response.errorUserMsg());
  if (!response.hubResponseObject().is_null()) {
    std::printf("return: %s\n", response.hubResponseObject().dump(2).c_str());
  }
  return response.success() ? 0 : 1;
}

int runCommand(const std::vector<std::string>& words, const base::CommandLine& args,
               const std::optional<std::string>& postBody);

int run(int argc, char** argv) {
  base::CommandLine args(argc, argv, {"help", "push", "manual", "print"});
  const auto& words = args.positional();
  if (!args.error().empty() || args.has("help") || !wellFormed(words, args) ||
      !args.value("storage")) {
    if (!args.error().empty()) std::fprintf(stderr, "orvane-hub: %s\n", args.error().c_str());
    std::fprintf(stderr, "%s%s", kUsage, ORVLaunchOptions::usage());
    return args.has("help") ? 0 : 2;
  }
  std::optional<std::string> postBody = args.value("post");
  if (postBody && !nlohmann::json::accept(*postBody)) {
    std::fprintf(stderr, "orvane-hub: --post needs a JSON text\n");
    return 2;
  }
  const auto hubUrl = args.value("hub-url");
  if (hubUrl && !OrvHubCommunicationModel::isAllowedServerAddress(*hubUrl)) {
    std::fprintf(stderr,
                 "orvane-hub: --hub-url must be an https address or one of a loopback host\n");
    return 2;
  }
  const auto options = ORVLaunchOptions::fromCommandLine(args);
  if (!options) {
    std::fprintf(stderr, "orvane-hub: %s\n%s", options.error().c_str(), kUsage);
    return 2;
  }
  base::RunLoop::bindMainToCurrentThread();
  if (const base::Status configured = ORVShellSetup::configure(*options); !configured) {
    std::fprintf(stderr, "orvane-hub: %s\n", configured.error().c_str());
    return 1;
  }
  if (hubUrl) OrvHubCommunicationModel::setServerAddress(*hubUrl);
  // The HTTP library sets up its TLS library on the thread that first makes
  // a client, which keeps per-thread state there until that thread ends; the
  // facade's worker thread lives until the process ends, so the client is
  // made here, on the main thread, whose state is freed at exit.
  net::sharedHttpClient();

  // Whatever the command printed, a change the storage refused (a full disk)
  // fails it.
  base::teststeps::reached("hub-command");
  const std::uint64_t refusedBefore = base::files::refusedWrites();
  const int status = runCommand(words, args, postBody);
  // A command that refused an argument has said which; the usage line follows.
  if (status == 2) {
    const std::string_view usage(kUsage);
    std::fprintf(stderr, "%.*s", static_cast<int>(usage.find('\n') + 1), kUsage);
  }
  if (status == 0 && base::files::refusedWrites() != refusedBefore) {
    std::fprintf(stderr, "orvane-hub: a change could not be stored (is the disk full?)\n");
    return 1;
  }
  return status;
}

int runCommand(const std::vector<std::string>& words, const base::CommandLine& args,
               const std::optional<std::string>& postBody) {
  if (orvhubtool::isSavedPlacesCommand(words)) {
    return orvhubtool::runSavedPlacesCommand(words, args);
  }
  if (orvhubtool::isAccountsCommand(words)) return orvhubtool::runAccountsCommand(words, args);
  if (orvhubtool::isAccountRequestsCommand(words)) {
    return orvhubtool::runAccountRequestsCommand(words, args);
  }
  if (orvhubtool::isRatingsCommand(words)) return orvhubtool::runRatingsCommand(words, args);
  if (orvhubtool::isRatingIndexCommand(words))
    return orvhubtool::runRatingIndexCommand(words, args);
  if (orvhubtool::isAgreementsCommand(words)) return orvhubtool::runAgreementsCommand(words, args);
  if (orvhubtool::isFollowsCommand(words)) return orvhubtool::runFollowsCommand(words, args);
  if (orvhubtool::isAvatarsCommand(words)) return orvhubtool::runAvatarsCommand(words, args);
  if (orvhubtool::isReportsCommand(words)) return orvhubtool::runReportsCommand(words, args);
  if (orvhubtool::isPlaceCacheCommand(words)) return orvhubtool::runPlaceCacheCommand(words);
  if (orvhubtool::isUsersCommand(words)) return orvhubtool::runUsersCommand(words);
  if (orvhubtool::isMapSearchCommand(words)) return orvhubtool::runMapSearchCommand(words);
  if (orvhubtool::isSyncCommand(words)) return orvhubtool::runSyncCommand(args);
  if (orvhubtool::isSupportCommand(words)) return orvhubtool::runSupportCommand();
  if (orvhubtool::isKeptCommand(words)) return orvhubtool::runKeptCommand();
  if (orvhubtool::isLegacyImportCommand(words)) return orvhubtool::runLegacyImportCommand();
  if (orvhubtool::isNotificationsCommand(words)) {
    return orvhubtool::runNotificationsCommand(words);
  }
  if (orvhubtool::isPhotosCommand(words)) return orvhubtool::runPhotosCommand(words, args);
  if (orvhubtool::isDiscoveryCommand(words)) return orvhubtool::runDiscoveryCommand(args);
  if (orvhubtool::isNotificationSettingsCommand(words)) {
    return orvhubtool::runNotificationSettingsCommand(words);
  }
  if (orvhubtool::isNotificationPushCommand(words)) {
    return orvhubtool::runNotificationPushCommand(words);
  }
  if (orvhubtool::isUsageCommand(words)) return orvhubtool::runUsageCommand(words);
  if (orvhubtool::isUsageUploadCommand(words)) return orvhubtool::runUsageUploadCommand(args);
  const auto hub = ORVHubPersistController::sharedInstance();
  if (words[0] == "initdb") return printSchema(*hub);
  if (words[0] == "keys") return printKeys();
  return call(words[1], postBody);
}

}  // namespace

int main(int argc, char** argv) {
  return base::runMain("orvane-hub", [&] { return run(argc, argv); });
}
