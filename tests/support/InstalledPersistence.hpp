#pragma once
// The settings service over the standard store (see IsolatedSettings),
// installed for the life of the object: what a lower layer's tests read
// through GeneralPersistence::shared() where no composition root runs.

#include <gtest/gtest.h>

#include <memory>

#include "platform/SettingsStore.hpp"
#include "utilities/GeneralPersistence.hpp"

class InstalledPersistence {
public:
    InstalledPersistence() : persistence_(GeneralPersistence::create(platform::SettingsStore::standard())) {
        GeneralPersistence::install(persistence_);
    }
    ~InstalledPersistence() { GeneralPersistence::install(nullptr); }
    InstalledPersistence(const InstalledPersistence&) = delete;
    InstalledPersistence& operator=(const InstalledPersistence&) = delete;

    GeneralPersistence& operator*() const { return *persistence_; }
    GeneralPersistence* operator->() const { return persistence_.get(); }
    /// The installed service, for what is handed it when made.
    const std::shared_ptr<GeneralPersistence>& service() const { return persistence_; }

private:
    std::shared_ptr<GeneralPersistence> persistence_;
};

/// For a lower layer's suite whose code reads the settings service: one
/// installed for the whole run (registered with
/// ::testing::AddGlobalTestEnvironment), as the program's root installs it.
class InstalledPersistenceForTheRun : public ::testing::Environment {
public:
    void SetUp() override { persistence_ = std::make_unique<InstalledPersistence>(); }
    void TearDown() override { persistence_.reset(); }

private:
    std::unique_ptr<InstalledPersistence> persistence_;
};
