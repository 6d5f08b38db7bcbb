/*
 * Composes the what() text once, from members already initialised by then.
 */
#include "searchindex/objects/QXException.h"

#include <utility>

QXException::QXException(std::string name, std::string reason)
    : name_(std::move(name)), reason_(std::move(reason)), what_(name_ + ": " + reason_) {}
