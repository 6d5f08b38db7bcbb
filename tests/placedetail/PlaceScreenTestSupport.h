#pragma once

#include <cstdint>
#include <memory>

class ORVPublicMapObject;

// What the place screen's tests over fakes and the program's test over the
// Hub store share. Main thread.
namespace placedetailtest {

// The network as the Hub's sync policy sees it: Wi-Fi when online, none
// otherwise.
void setOnline(bool online);

// Sé do Porto as the map gives it, its details downloaded; a new object
// each time.
std::shared_ptr<ORVPublicMapObject> cathedral(std::int64_t uniqueId = 7001);

// Lets what a screen started arrive: drains the global queues and pumps the
// main loop, three times over.
void settle();

}  // namespace placedetailtest
