#pragma once
#include "standin/office/office_db.h"

#include <QDateTime>
#include <string>

namespace darvell::standin {

// Sign-in of the demo office: user id, password and the desk phone of its first
// employee.
struct DemoLogin {
    static constexpr const char* kOffice = "demo";
    static constexpr const char* kUserId = "demo";
    static constexpr const char* kPassword = "demo1234";
    static constexpr const char* kPhone = "0212345601";
};

// Creates an office with its web-service account (`user_id` / `password`) and staff
// whose desk phones are `phone_prefix` + "01", "02", ...
void add_office(OfficeDb& db, const std::string& off_id, const std::string& name,
                const std::string& user_id, const std::string& password,
                const std::string& phone_prefix, int staff);

// The demo office: staff, a few hundred customers with Korean company names, groups,
// bookmarks, calls over the last days, notifications of every kind, today's reminders,
// recordings and a saved notice list. Deterministic apart from the dates.
void seed_demo_office(OfficeDb& db, const QDateTime& now);

// Adds `count` generated customers to an existing office (deterministic).
void add_customers(OfficeDb& db, const std::string& off_id, int count, int staff, unsigned seed);

// A large office "large" (user "large", password "large1234", phones 02999900xx) with
// `customers` customers and 20 staff.
void generate_large_office(OfficeDb& db, int customers = 20000);

} // namespace darvell::standin
