#pragma once

#include <QString>
#include <chrono>

// The "createdAt" text of a saved account: local ISO time without zone, with
// milliseconds, and microseconds only when they are not zero.
QString formatCreatedAt(std::chrono::system_clock::time_point when);
