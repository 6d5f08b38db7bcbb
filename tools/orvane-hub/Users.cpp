/*
 * Runs the user commands by calling the data facade and printing what comes back. The asynchronous
 * reads hand the facade a printer object, wait for its worker, then turn the main run loop until
 * the printer's flag shows that the answer came; the printer's success flag then gives the exit
 * code. The other commands call the facade, the recommendation controller or the list service
 * directly and print the result. The word counts are checked before a command runs, and the
 * commands index their words on the strength of that.
 */
#include "orvane-hub/Users.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ORVProgramServices.h"
#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubRecommendationController.h"
#include "hub/ORVHubUser.h"
#include "hub/ORVHubUserRequestDelegate.h"
#include "hub/OrvHubCommunicationModel.h"
#include "platform/base/Database.h"
#include "platform/base/RunLoop.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubListService.h"

namespace orvhubtool {

namespace {

// How long a command waits for the answer the facade's worker posted to the
// main loop once the worker is done (seconds).
constexpr double kPostedAnswerWait = 0.5;

// Waits for a read the facade started: its request on the worker, then the
// answer posted to the main loop. A read that found the account blocked or
// deleted answers nobody: false at once.
bool awaitAnswer(ORVHubObjectController& facade, const bool& answered) {
  // The worker is waited for first, so a slow request does not use up the half second, which
  // covers only the delivery on the main loop. The flag is taken by reference because the printer
  // sets it while the loop turns.
  facade.waitForWorkerForTesting();
  return base::RunLoop::main().runUntil([&] { return answered; }, kPostedAnswerWait);
}

// The whole word must be a positive number: "12" gives 12, while "12a" stops short of the end, ""
// and "+5" do not parse, "0" and "-3" are not above zero, and a number too large for 64 bits
// reports a range error. All of these give no value.
std::optional<std::int64_t> idOf(const std::string& word) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size() || value <= 0) return std::nullopt;
  return value;
}

std::string number(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

// The quotes keep an empty text, printed as "", apart from a missing one, printed as a dash.
std::string text(const std::optional<std::string>& value) {
  return value ? "\"" + *value + "\"" : "-";
}

void printUser(const char* label, const ORVHubUser& user) {
  std::printf("%s: local id %s, Hub id %s, name %s, state %d%s\n", label, number(user.id()).c_str(),
              number(user.hubID()).c_str(), text(user.name()).c_str(), user.currentState(),
              user.mainUser() ? ", self user" : "");
}

// Gives -1 when the query yields no value, so a failed count cannot be mistaken for an empty
// table. The SQL is run as given; the callers here pass fixed statements.
std::int64_t countRows(const std::string& sql) {
  std::optional<std::int64_t> count;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { count = db.queryInt64(sql); });
  return count.value_or(-1);
}

void printStore(const char* label) {
  std::printf("%s: installation id %s, %lld users (%lld self rows)\n", label,
              OrvHubCommunicationModel::sharedInstance()->installationUUID().c_str(),
              static_cast<long long>(countRows("select count(*) from user")),
              static_cast<long long>(countRows("select count(*) from user where self=1")));
}

}  // namespace

// Stands outside the unnamed namespace because the header offers it to other commands as well.
void printProfile(const ORVHubUser& user) {
  printUser("profile", user);
  std::printf("  about %s, location %s, website %s, avatar %s\n", text(user.about()).c_str(),
              text(user.location()).c_str(), text(user.website()).c_str(),
              number(user.standardPicture()).c_str());
  std::printf("  followers %s, following %s, ratings %s\n", number(user.followersCount()).c_str(),
              number(user.followingCount()).c_str(), number(user.numberRatingsValue()).c_str());
}

namespace {

// Prints the one answer of another user's profile.
class ProfilePrinter : public ORVHubUserRequestDelegate {
 public:
  void userProfileRetrieved(const std::shared_ptr<ORVHubUser>& user, bool success,
                            std::int32_t errorCode) override {
    // Set before the check for a user, so an answer without a profile still ends the wait and is
    // told apart from no answer at all.
    answered = true;
    succeeded = success;
    if (!user) {
      std::printf("profile: none (success %s, error code %d)\n", success ? "yes" : "no", errorCode);
      return;
    }
    printProfile(*user);
  }
  bool answered = false;
  bool succeeded = false;
};

int profile(std::int64_t hubId) {
  const auto facade = ORVHubObjectController::sharedInstance();
  // Held here past the wait, because both flags are read from it after the callback has run.
  auto printer = std::make_shared<ProfilePrinter>();
  facade->userProfileForUser(hubId, printer);
  if (!awaitAnswer(*facade, printer->answered)) {
    // A blocked or deleted account answers nobody: the facade logged out.
    std::printf("profile: no answer (a blocked or deleted account logs out and answers nobody)\n");
    printStore("store");
    return 1;
  }
  return printer->succeeded ? 0 : 1;
}

// Prints the one answer of a users read, then the paging values.
class UsersPrinter : public ORVHubUserRequestDelegate {
 public:
  void userRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override {
    print("search", users, success, errorCode);
  }
  void followersRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override {
    print("followers", users, success, errorCode);
  }
  void followingRetrieved(const ORVHubUsers& users, bool success, std::int32_t errorCode) override {
    print("following", users, success, errorCode);
  }
  void followingRetrievedFromDB(const std::vector<std::shared_ptr<ORVHubUser>>& users) override {
    // The plain list converts to a filled value, so a user who follows nobody prints "0 users" and
    // not a failure, and the stored answer counts as success.
    print("following (from the store, the Hub could not be reached)", users, true, 0);
  }
  bool answered = false;
  bool succeeded = false;

 private:
  void print(const char* what, const ORVHubUsers& users, bool success, std::int32_t errorCode) {
    answered = true;
    // Kept apart from the presence of a list: the exit code follows the facade's success flag,
    // while the printed text follows whether there are users to show.
    succeeded = success;
    if (!users) {
      std::printf("%s: failed, error code %d\n", what, errorCode);
      return;
    }
    std::printf("%s: %zu users\n", what, users->size());
    for (const auto& user : *users) printUser("  user", *user);
    const auto facade = ORVHubObjectController::sharedInstance();
    // Read after the answer, when the facade holds the paging values of the page just printed.
    std::printf("offset %lld, rest %lld\n", static_cast<long long>(facade->lastOffset()),
                static_cast<long long>(facade->lastRest()));
  }
};

// Starts one users read, waits for its answer and prints it.
int usersRead(const std::function<void(ORVHubObjectController&,
                                       const std::shared_ptr<UsersPrinter>&)>& start) {
  const auto facade = ORVHubObjectController::sharedInstance();
  // The offset lives in the shared facade, not in the request, so it is put back to zero before
  // the read starts to get the first page.
  facade->setLastOffset(0);
  auto printer = std::make_shared<UsersPrinter>();
  start(*facade, printer);
  if (!awaitAnswer(*facade, printer->answered)) {
    std::printf("no answer (a blocked or deleted account logs out and answers nobody)\n");
    printStore("store");
    return 1;
  }
  return printer->succeeded ? 0 : 1;
}

int recommended(std::int64_t mapId) {
  const auto facade = ORVHubObjectController::sharedInstance();
  // Takes no printer and needs no wait: the facade is asked straight afterwards whether the map
  // was fetched, and the users are then read with a separate call.
  facade->recommendedDynamicUsersOfMap(mapId);
  std::printf("map %lld: fetched %s\n", static_cast<long long>(mapId),
              facade->recommendedMapFetched(mapId) ? "yes" : "no");
  const auto users = ORVHubObjectController::recommendUsersForMap(mapId);
  if (!users) {
    std::printf("recommended: none\n");
    // No users is a good result when the fetch went through, since a map may have no
    // recommendations; without a fetch it is a failure.
    return facade->recommendedMapFetched(mapId) ? 0 : 1;
  }
  std::printf("recommended: %zu users\n", users->size());
  for (const auto& user : *users) {
    printUser("  user", *user);
    std::printf("    score %.1f, followers %s\n", user->score().value_or(0.0),
                number(user->followersCount()).c_str());
  }
  return 0;
}

// Prints the one answer of the rated places.
class RatedPrinter : public ORVHubUserRequestDelegate {
 public:
  void locationsWithRatingsRetrieved(const nlohmann::json& places, bool success,
                                     std::int32_t errorCode) override {
    answered = true;
    // A reply that is not an object gives the end iterator, and the tests below stop at the first
    // that fails, so the list is looked into only when it exists and is an array.
    const auto list = places.is_object() ? places.find("places") : places.end();
    const bool any = list != places.end() && list->is_array() && !list->empty();
    // The store's answer has no response (success NO, code 0) but holds the cities.
    succeeded = success || any;
    std::printf("rated places (success %s, error code %d):\n", success ? "yes" : "no", errorCode);
    if (!any) {
      std::printf("  none\n");
      return;
    }
    for (const auto& entry : *list) {
      const auto city = entry.find("locationDescriptionGlobal");
      const auto count = entry.find("c");
      // Both temporary strings live until printf returns, so their pointers stay valid for the
      // call. The count is written as its JSON text, whatever its type; a missing field, or a city
      // that is not a string, prints as "?".
      std::printf("  %s: %s\n",
                  city != entry.end() && city->is_string() ? city->get<std::string>().c_str() : "?",
                  count != entry.end() ? count->dump().c_str() : "?");
    }
  }
  bool answered = false;
  bool succeeded = false;
};

int rated(std::int64_t hubId) {
  const auto facade = ORVHubObjectController::sharedInstance();
  const auto active = facade->activeUser();
  // The active user's own object is passed on when the id is theirs, otherwise one made from the
  // id alone. An active user without a Hub id never matches, because an empty optional is unequal
  // to any number.
  const auto user = active && active->hubID() == hubId ? active : ORVHubUser::initWithHubID(hubId);
  auto printer = std::make_shared<RatedPrinter>();
  facade->getPlacesWithRatingsOfUser(user, printer);
  if (!awaitAnswer(*facade, printer->answered)) {
    std::printf("rated places: no answer (a blocked or deleted account logs out)\n");
    return 1;
  }
  return printer->succeeded ? 0 : 1;
}

int lists() {
  const auto all = ORVHubListService::sharedInstance()->allLists();
  std::printf("%zu lists\n", all.size());
  for (const auto& list : all) {
    std::printf("  list %s (Hub id %s): %s, %lld places\n", number(list->id()).c_str(),
                number(list->hubID()).c_str(), text(list->name()).c_str(),
                static_cast<long long>(list->numberOfItems()));
  }
  return 0;
}

int stats(const std::vector<std::string>& words) {
  std::vector<std::int64_t> ids;
  // Starts after the command word and checks every id before the request is made: "stats 12 x"
  // ends with code 2 and asks the Hub nothing.
  for (std::size_t i = 1; i < words.size(); ++i) {
    const auto id = idOf(words[i]);
    if (!id) {
      std::fprintf(stderr, "orvane-hub: %s is not a Hub user id\n", words[i].c_str());
      return 2;
    }
    ids.push_back(*id);
  }
  const auto reply = ORVHubRecommendationController::getUserFollowStats(ids);
  if (!reply.response.success()) {
    std::printf("stats: failed, %s\n", reply.response.description().c_str());
    return 1;
  }
  // Follows the rows of the reply, not the ids asked for, so the lines come in the order and
  // number the Hub gave.
  for (const auto& row : reply.stats) {
    std::printf("user %s: followers %s, following %s, ratings %s\n", number(row.user_id).c_str(),
                number(row.followers).c_str(), number(row.following).c_str(),
                number(row.ratings).c_str());
  }
  return 0;
}

int logout() {
  const auto facade = ORVHubObjectController::sharedInstance();
  printStore("before");
  if (const auto user = facade->activeUser()) printUser("active user", *user);
  // A copy taken before the log-out, as the comparison below needs the old value; only whether it
  // changed is printed.
  const std::string token = OrvHubCommunicationModel::sharedInstance()->accessToken();
  facade->logout();
  printStore("after");
  std::printf("access token replaced: %s\n",
              OrvHubCommunicationModel::sharedInstance()->accessToken() != token ? "yes" : "no");
  // Asked for again, since the user fetched before the log-out belongs to the earlier state of the
  // store.
  if (const auto user = facade->activeUser()) printUser("active user", *user);
  std::printf("Hub database: %s\n",
              ORVHubPersistController::sharedInstance()->dbFileName().c_str());
  return 0;
}

}  // namespace

// The counts include the command word, so "following" takes one or two words and "stats" at least
// two. runUsersCommand reads the second word without a check of its own and relies on these
// counts. A bare "profile" is not claimed here.
bool isUsersCommand(const std::vector<std::string>& words) {
  if (words.empty()) return false;
  const std::string& command = words[0];
  if (command == "user" || command == "logout" || command == "lists") return words.size() == 1;
  if (command == "rated") return words.size() == 2;
  if (command == "profile") return words.size() == 2;
  if (command == "stats") return words.size() >= 2;
  if (command == "following") return words.size() <= 2;
  if (command == "followers" || command == "search" || command == "recommended") {
    return words.size() == 2;
  }
  return false;
}

int runUsersCommand(const std::vector<std::string>& words) {
  // The place model's queries (the rated places of the store) read the Hub store.
  ORVProgramServices::installHubStore();
  const std::string& command = words[0];
  if (command == "user") {
    const auto user = ORVHubObjectController::sharedInstance()->activeUser();
    if (!user) return 1;
    printUser("active user", *user);
    std::printf("  e-mail %s, authenticated %s, login method %d\n", text(user->email()).c_str(),
                number(user->authenticated()).c_str(), user->lastLogin());
    printStore("store");
    return 0;
  }
  if (command == "logout") return logout();
  if (command == "lists") return lists();
  if (command == "stats") return stats(words);
  if (command == "search") {
    // Handled before the words are read as an id, so any text can be searched for, digits
    // included. The lambda may capture the local by reference because usersRead calls it before
    // returning.
    const std::string text = words[1];
    return usersRead([&](ORVHubObjectController& facade, const auto& printer) {
      facade.findUserByAsync(text, printer);
    });
  }
  // Must come before the id is parsed below, as there is no second word in this form. The follows
  // are asked for by Hub id, so an active user without one ends here with code 1.
  if (command == "following" && words.size() == 1) {
    const auto user = ORVHubObjectController::sharedInstance()->activeUser();
    if (!user || !user->hubID()) {
      std::fprintf(stderr, "orvane-hub: the active user has no Hub id\n");
      return 1;
    }
    return usersRead([&](ORVHubObjectController& facade, const auto& printer) {
      facade.getFollowingAsync(user, printer);
    });
  }
  const auto id = idOf(words[1]);
  if (!id) {
    std::fprintf(stderr, "orvane-hub: %s is not a Hub user id\n", words[1].c_str());
    return 2;
  }
  if (command == "recommended") return recommended(*id);
  if (command == "rated") return rated(*id);
  if (command == "profile") return profile(*id);
  // Only "following ID" and "followers ID" get this far; a user object that carries just the Hub
  // id is enough to ask for either list.
  const auto user = ORVHubUser::initWithHubID(*id);
  return usersRead([&](ORVHubObjectController& facade, const auto& printer) {
    if (command == "following") {
      facade.getFollowingAsync(user, printer);
    } else {
      facade.getFollowersAsync(user, printer);
    }
  });
}

}  // namespace orvhubtool
