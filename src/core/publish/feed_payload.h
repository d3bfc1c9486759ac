#pragma once

#include "core/publish/publish_feed.h"

#include <QByteArray>

// A row as the compact JSON object receivers get: the members in the order QJsonDocument writes
// them (sorted by name), with its escapes, byte for byte. Written directly because building a
// QJsonObject for each reading cost more than everything else the publisher does per reading.
QByteArray feed_payload(const FeedRow &row);
