/*
 * Turns the local Hub database's unsent rows into change-set requests and remembers what was sent,
 * so that accepted rows can be marked afterwards. The three early pushes each keep their input and
 * sent rows in locals, while the change set uses the pass's members. Those members are filled by
 * loadChanges, sent by pushChangeSet or syncChangeSet, and read again by markChangeSetSent, so the
 * calls must come in that order.
 */
#include "hub/sync/ORVHubChangeSetRecords.h"

#include <utility>

#include "hub/ORVHubMapObjectController.h"
#include "hub/ORVHubMapObjectList.h"
#include "hub/ORVHubPersistController.h"
#include "hub/sync/ORVHubChangeSet.h"
#include "hub/sync/ORVHubSyncMarks.h"
#include "places/ORVMapObject.h"
#include "platform/base/Database.h"
#include "userdata/ORVHubList.h"
#include "userdata/ORVHubMapObjAttributes.h"
#include "userdata/ORVMapObjectAnnotation.h"

namespace {

std::vector<std::shared_ptr<ORVGenericMapObject>> placesOf(const ORVHubMapObjectList& list) {
  return {list.result().begin(), list.result().end()};
}

class ChangeSetPass final : public ORVHubSyncPass {
 public:
  std::optional<ORVHubResponse> pushNewPlaces() override {
    ORVHubMapObjectList list;
    ORVHubSentRows sent;
    ORVHubChangeSetInput input;
    hub()->inDatabase([&](base::Database& db) {
      list.refresh(db);
      // This return leaves only the lambda, so the same test is needed again after the block to
      // skip the request.
      if (!list.hasNewObjects()) return;
      input.mapobjs = placesOf(list);
      sent.recordPlaces(db, input.mapobjs);
    });
    if (!list.hasNewObjects()) return std::nullopt;
    // Sent outside the database block, so the block is not held while the request runs.
    ORVHubResponse response = ORVHubChangeSet::push(input, &sent);
    // After a failure nothing is marked here, and the response goes back for the caller to handle.
    if (response.success()) sent.setMapObjectsToUnchanged();
    return response;
  }

  std::optional<ORVHubResponse> pushNewFollows() override {
    ORVHubSentRows sent;
    ORVHubChangeSetInput input;
    hub()->inDatabase([&](base::Database& db) {
      input.following = ORVHubSentRows::followPushList(db, true);
      sent.recordFollows(db, input.following);
    });
    // An empty optional means no request was made, which the caller can tell apart from a failed
    // push.
    if (input.following.empty()) return std::nullopt;
    ORVHubResponse response = ORVHubChangeSet::push(input, &sent);
    if (response.success()) sent.setFollowingUserToUnchanged();
    return response;
  }

  std::optional<ORVHubResponse> pushNewLists() override {
    ORVHubListList list;
    list.setOnlyNewList(true);
    ORVHubSentRows sent;
    ORVHubChangeSetInput input;
    hub()->inDatabase([&](base::Database& db) {
      list.refresh(db);
      if (!list.hasNewList()) return;
      input.lists = list.lists();
      sent.recordLists(db, input.lists);
    });
    // Also stops when the list reports something new but the read yielded no lists, so an empty
    // push is not sent.
    if (!list.hasNewList() || input.lists.empty()) return std::nullopt;
    ORVHubResponse response = ORVHubChangeSet::push(input, &sent);
    if (response.success()) sent.setListsToUnchanged();
    return response;
  }

  // Reads the database afresh instead of reusing the early pushes' locals, so it sees the rows as
  // those pushes left them.
  void loadChanges() override {
    ORVHubMapObjectList places;
    ORVMapObjectAnnotationList annotations;
    ORVHubMapObjAttributeList attributes;
    ORVHubListList lists;
    ORVHubListListMapObj memberships;
    // One block: the lists and the values the marks compare with are read
    // at one moment.
    hub()->inDatabase([&](base::Database& db) {
      places.refresh(db);
      annotations.refresh(db);
      attributes.refresh(db);
      lists.refresh(db);
      memberships.refresh(db);
      input_.mapobjs = placesOf(places);
      input_.bookmarks = annotations.annotations();
      input_.mapObjAttr = attributes.attributes();
      input_.lists = lists.lists();
      input_.listMapObjs = memberships.result();
      input_.following = ORVHubSentRows::followPushList(db, false);
      sent_.recordPlaces(db, input_.mapobjs);
      sent_.recordAnnotations(db, input_.bookmarks);
      sent_.recordAttributes(db, input_.mapObjAttr);
      sent_.recordLists(db, input_.lists);
      sent_.recordMemberships(db, input_.listMapObjs);
      sent_.recordFollows(db, input_.following);
    });
    // The ratings come from their own object, outside the block above, so they are not part of its
    // single-moment read.
    const auto ratings = ORVHubChangeSet::ratingSync();
    input_.recommendations = ratings->pushList();
    input_.directUsersOrEmail = ratings->directUsersOrEmail();
  }

  ORVHubResponse pushChangeSet() override { return ORVHubChangeSet::push(input_, &sent_); }
  ORVHubResponse syncChangeSet(std::int64_t since) override {
    return ORVHubChangeSet::sync(since, input_, &sent_);
  }

  // Does not look at any response itself: call it only after the change set succeeded.
  void markChangeSetSent() override {
    // Uses the list loaded for sending, not a new pushList, so a rating added since then is not
    // included.
    ORVHubChangeSet::ratingSync()->setRecommendationToUnchanged(input_.recommendations);
    sent_.markAll();
  }

 private:
  static std::shared_ptr<ORVHubPersistController> hub() {
    return ORVHubPersistController::sharedInstance();
  }

  ORVHubChangeSetInput input_;
  ORVHubSentRows sent_;
};

}  // namespace

ORVHubResponse ORVHubChangeSetRecords::pull() {
  return ORVHubChangeSet::pull();
}

// Each pass starts with empty input and sent rows, so nothing carries over from an earlier one.
std::unique_ptr<ORVHubSyncPass> ORVHubChangeSetRecords::beginPass() {
  return std::make_unique<ChangeSetPass>();
}

ORVHubResponse ORVHubChangeSetRecords::getMapObjects() {
  return ORVHubMapObjectController::getMapObjects();
}
