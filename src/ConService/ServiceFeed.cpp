#include "ConService/Service.h"
#include "platform/CodePage.h"

namespace conservice {

void Service::SetMediaFacts(const std::string& digest, const MediaFacts& facts) {
    std::lock_guard<std::mutex> lock(catalogueMutex_);
    // Facts of a digest no longer listed would never be dropped.
    if (DigestListed(digest)) mediaFacts_[digest] = facts;
}

std::vector<httpserver::FeedItem> Service::FeedItems() const {
    std::vector<httpserver::FeedItem> items;
    {
        std::lock_guard<std::mutex> lock(catalogueMutex_);
        for (int list = 1; list <= 2; ++list) {
            for (const PublishedFile& record : ListFor(list)->Records()) {
                httpserver::FeedItem item;
                item.list = list;
                item.digest = record.digest;
                item.title = record.name;  // narrow until converted below
                const auto facts = mediaFacts_.find(record.digest);
                if (facts != mediaFacts_.end()) {
                    const MediaFacts& f = facts->second;
                    item.seconds = f.seconds;
                    item.width = f.width;
                    item.height = f.height;
                    item.size = f.size;
                    item.screenType = f.layout.screenType();
                    item.stereoMode = f.layout.stereoMode();
                    item.is3d = f.layout.is3d();
                }
                items.push_back(std::move(item));
            }
        }
    }
    // The code page conversion runs outside the lock. JSON wants UTF-8: a
    // name that does not convert goes by its digest.
    for (auto& item : items)
        item.title = platform::NarrowToNative(item.title).value_or(item.digest);
    return items;
}

}  // namespace conservice
