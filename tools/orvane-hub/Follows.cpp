/*
 * Runs the follow, unfollow and features commands for the active user. A change first reads the
 * follow mark, the counts and the number of stored ratings, then lets the user object follow or
 * unfollow, and finally reads the User and FollowingUser rows to print what differs. The before
 * and after values come from the same store and the same active user object, so the order of the
 * reads around the change matters. The features command just lists the active user's flags.
 */
#include "orvane-hub/Follows.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "hub/ORVHubObjectController.h"
#include "hub/ORVHubPersistController.h"
#include "hub/ORVHubUser.h"
#include "platform/base/Database.h"

namespace orvhubtool {

namespace {

std::optional<std::int64_t> hubIdOf(const std::string& word) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  // The whole word must be one positive number: "12x" stops before the end, a value too large for
  // 64 bits or an empty word sets an error, and "0" and "-5" fail the last test.
  if (error != std::errc() || end != word.data() + word.size() || value <= 0) return std::nullopt;
  return value;
}

std::string countText(const std::optional<std::int64_t>& value) {
  return value ? std::to_string(*value) : "-";
}

std::int64_t ratingsStored() {
  std::optional<std::int64_t> count;
  ORVHubPersistController::sharedInstance()->inDatabase(
      [&](base::Database& db) { count = db.queryInt64("select count(*) from recommendation"); });
  // A query that gives no value is returned as -1, which keeps it apart from an empty table's 0.
  return count.value_or(-1);
}

// The user's row and its follow row as the store holds them.
void printRows(std::int64_t hubId) {
  ORVHubPersistController::sharedInstance()->inDatabase([&](base::Database& db) {
    // If several rows share the Hub id, the one with the lowest local id is shown.
    auto user = db.query(
        "select user_id, u_name, temporary, persistState from user where user_hub_id=? "
        "order by user_id limit 1",
        {hubId});
    if (user.next()) {
      const auto name = user.getText("u_name");
      std::printf("  User row %lld: Hub id %lld, name %s, temporary %lld, state %lld\n",
                  static_cast<long long>(user.int64Value("user_id")), static_cast<long long>(hubId),
                  name ? ("\"" + *name + "\"").c_str() : "-",
                  static_cast<long long>(user.int64Value("temporary")),
                  static_cast<long long>(user.int64Value("persistState")));
    } else {
      std::printf("  User row: none\n");
    }
    // The follow row is searched by Hub id, not by the local id found above, so it is printed even
    // if there is no User row. Its own user_id may be null and then prints as "-".
    auto follow =
        db.query("select user_id, persistState from FollowingUser where followedUserID=?", {hubId});
    if (follow.next()) {
      std::printf("  FollowingUser row %lld: user_id %s, state %lld\n",
                  static_cast<long long>(hubId), countText(follow.getInt64("user_id")).c_str(),
                  static_cast<long long>(follow.int64Value("persistState")));
    } else {
      std::printf("  FollowingUser row: none\n");
    }
  });
}

// Follows or stops following the user of that Hub id as a profile screen
// does (the follow mark is looked up first), and prints what changed.
int changeFollow(std::int64_t hubId, bool follow) {
  const auto facade = ORVHubObjectController::sharedInstance();
  const auto active = facade->activeUser();
  if (!active) {
    std::fprintf(stderr, "orvane-hub: there is no active user\n");
    return 1;
  }
  // The active user's own id is turned away before any user object is made for it, with exit code
  // 1.
  if (active->hubID() == hubId) {
    std::printf("user %lld is the active user: nothing changed\n", static_cast<long long>(hubId));
    return 1;
  }
  const auto user = ORVHubUser::initWithHubID(hubId);
  const bool wasFollowed = user->following();
  // A stored user's counts come from its row, another user's from the Hub.
  user->prepareStats();
  std::printf("user %lld: %s, %s\n", static_cast<long long>(hubId),
              user->id() ? ("local id " + std::to_string(*user->id())).c_str() : "not stored",
              wasFollowed ? "followed" : "not followed");
  std::printf("  counts: followers %s, following %s, ratings %s\n",
              countText(user->followersCount()).c_str(), countText(user->followingCount()).c_str(),
              countText(user->numberRatingsValue()).c_str());
  // Both values have to be taken before the change, because the same sources are read again
  // afterwards for the comparison.
  const auto countBefore = active->followingCount();
  const std::int64_t ratingsBefore = ratingsStored();
  if (follow) {
    user->follow();
  } else {
    user->unfollow();
  }
  // The earlier mark equals the wish when there was nothing to do: follow on a followed user, or
  // unfollow on one not followed. The call above has been made even then, but the rows are not
  // printed and the result is still 0.
  if (wasFollowed == follow) {
    std::printf("%s: nothing changed (%s)\n", follow ? "follow" : "unfollow",
                follow ? "already followed" : "not followed");
    return 0;
  }
  std::printf("%s:\n", follow ? "follow" : "unfollow");
  printRows(hubId);
  std::printf(
      "  active user's following count: %s -> %s (held in memory; the Hub's count comes "
      "with the next sync)\n",
      countText(countBefore).c_str(), countText(active->followingCount()).c_str());
  // The difference is before minus after, so 12 stored ratings that become 9 print as 3 dropped.
  if (!follow) {
    std::printf("  ratings dropped: %lld\n",
                static_cast<long long>(ratingsBefore - ratingsStored()));
  }
  std::printf("the change goes to the Hub with the next sync\n");
  return 0;
}

int printFeatures() {
  const auto active = ORVHubObjectController::sharedInstance()->activeUser();
  if (!active) {
    std::fprintf(stderr, "orvane-hub: there is no active user\n");
    return 1;
  }
  const auto flags = active->features();
  std::printf("features: %zu flags\n", flags.size());
  for (const auto& [key, flag] : flags) {
    std::printf("  %s: number %s, text %s\n", key.c_str(), countText(flag.numberValue).c_str(),
                flag.stringValue ? ("\"" + *flag.stringValue + "\"").c_str() : "-");
  }
  return 0;
}

}  // namespace

bool isFollowsCommand(const std::vector<std::string>& words) {
  return !words.empty() &&
         (words[0] == "follow" || words[0] == "unfollow" || words[0] == "features");
}

bool followsCommandWellFormed(const std::vector<std::string>& words, const base::CommandLine&) {
  // The first word is read without an emptiness test, so isFollowsCommand must have accepted the
  // words already.
  if (words[0] == "features") return words.size() == 1;
  return words.size() == 2 && hubIdOf(words[1]).has_value();
}

int runFollowsCommand(const std::vector<std::string>& words, const base::CommandLine&) {
  if (words[0] == "features") return printFeatures();
  // The id is parsed a second time and dereferenced, which relies on followsCommandWellFormed
  // having passed. Any first word other than "follow" that gets here means unfollow.
  return changeFollow(*hubIdOf(words[1]), words[0] == "follow");
}

}  // namespace orvhubtool
