// The current record: new games, loading, saving, unloading, deleting and replacing it, with a real
// settings store and real files in a data folder of each test's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/storage/AppInfo.h"
#include "engine/storage/Settings.h"
#include "narrative/save/SaveSystem.h"
#include "narrative/state/NarrativeData.h"
#include "tests/narrative/support/SaveFolderFixture.h"

namespace Yarnwick {
namespace {

using LifecycleTest = testing::SaveFolderTest;

TEST_F(LifecycleTest, NothingIsCurrentAtFirst) {
    EXPECT_EQ(NarrativeData::Get(), nullptr);
    EXPECT_FALSE(NarrativeData::IsLoaded());
    EXPECT_EQ(NarrativeData::file_loaded, "");
}

// The supplier outranks the record kept by NarrativeData itself, even when it answers null; there
// is no falling back while one is set.
TEST_F(LifecycleTest, GetAnswersTheSupplierWhenOneIsSet) {
    NarrativeData::NewGame("mine");
    NarrativeData hosted("hosted");
    // The lambda holds a reference to a local, so the supplier has to be cleared again before this
    // test returns.
    NarrativeData::getData = [&hosted] { return &hosted; };
    EXPECT_EQ(NarrativeData::Get(), &hosted);
    NarrativeData::getData = [] { return static_cast<NarrativeData*>(nullptr); };
    EXPECT_EQ(NarrativeData::Get(), nullptr);
    NarrativeData::getData = nullptr;
    // The earlier record was only hidden by the supplier, not dropped.
    EXPECT_EQ(NarrativeData::Get()->filename, "mine");
}

TEST_F(LifecycleTest, NewGameMakesAFreshCurrentRecordAndWritesNothing) {
    NarrativeData* first = NarrativeData::NewGame("slot");
    ASSERT_NE(first, nullptr);
    first->SetCustomInt("v", 3);
    // Asking for the name that is already current still replaces the record, unlike Load, so the
    // value 3 must be gone below.
    NarrativeData* data = NarrativeData::NewGame("slot");
    EXPECT_EQ(NarrativeData::Get(), data);
    EXPECT_EQ(data->filename, "slot");
    EXPECT_FALSE(data->HasCustomInt("v"));
    EXPECT_EQ(NarrativeData::file_loaded, "slot");
    EXPECT_TRUE(NarrativeData::IsLoaded());
    // Even the data folder is absent: it is not created until something needs to be stored.
    EXPECT_FALSE(std::filesystem::exists(Folder()));
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
}

TEST_F(LifecycleTest, LastSaveNameDefaultsToPlayer) {
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
    // SaveSystem reports the bare setting, while the method of the same name on NarrativeData
    // supplies the default, which NewGame then uses when given no name.
    EXPECT_EQ(NarrativeData::GetLastSave(), "player");
    EXPECT_EQ(NarrativeData::NewGame()->filename, "player");
    EXPECT_EQ(NarrativeData::file_loaded, "player");

    SaveSystem::SetLastSave("hero");
    EXPECT_EQ(NarrativeData::GetLastSave(), "hero");
    EXPECT_EQ(NarrativeData::NewGame()->filename, "hero");
}

TEST_F(LifecycleTest, LoadOfTheCurrentNameReadsNothing) {
    NarrativeData* data = NarrativeData::NewGame("slot");
    // This value exists in memory only, so finding it after the Load shows that the current record
    // was kept rather than read or made again.
    data->SetCustomInt("v", 1);
    EXPECT_EQ(NarrativeData::Load("slot"), data);
    EXPECT_EQ(NarrativeData::Get()->GetCustomInt("v"), 1);
}

// A load that yields nothing answers none, but the story goes on being kept: a new record of that
// name is current. An invalid name changes nothing.
TEST_F(LifecycleTest, FailedLoadAnswersNoneAndStartsANewRecordOfThatName) {
    engine::LogCapture log;
    // These names are refused before the current record is touched, so each round must still find
    // "other" in place, and nothing is logged.
    for (const std::string name : {"bad.name", "", " "}) {
        NarrativeData* other = NarrativeData::NewGame("other");
        EXPECT_EQ(NarrativeData::Load(name), nullptr) << name;
        EXPECT_EQ(NarrativeData::Get(), other) << name;
        EXPECT_EQ(NarrativeData::file_loaded, "other") << name;
    }
    EXPECT_TRUE(log.lines().empty());

    // The started quest marks the old record; its absence later proves that the failed load made a
    // new record instead of renaming this one.
    NarrativeData::NewGame("other")->StartQuest("q");
    EXPECT_EQ(NarrativeData::Load("missing"), nullptr);
    NarrativeData* current = NarrativeData::Get();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->filename, "missing");
    EXPECT_FALSE(current->IsQuestStarted("q"));
    EXPECT_EQ(NarrativeData::file_loaded, "missing");
    EXPECT_TRUE(NarrativeData::IsLoaded());
    EXPECT_TRUE(log.lines().empty());  // a missing file is no fault
    // Load answered null, yet the record it left behind is current, so AutoLoad returns that one
    // without trying the file again.
    EXPECT_EQ(NarrativeData::AutoLoad("missing"), current);

    // An unreadable file: logged, and what the game keeps from then on is saved under that name.
    PutFile("broken.yw", "not a save");
    EXPECT_EQ(NarrativeData::Load("broken"), nullptr);
    // Exactly one line in the whole test so far: the invalid names and the missing file added
    // none.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_THAT(log.lines()[0].text, ::testing::StartsWith("Error Loading Data "));
    ASSERT_NE(NarrativeData::Get(), nullptr);
    NarrativeData::Get()->SetCustomInt("kept", 7);
    NarrativeData::Get()->Save();
    // Without unloading, the next Load would answer the record in memory and prove nothing about
    // the file.
    NarrativeData::Unload();
    ASSERT_NE(NarrativeData::Load("broken"), nullptr);
    EXPECT_EQ(NarrativeData::Get()->GetCustomInt("kept"), 7);
    // The file that could not be read is still there under this name after the save, so its
    // content is not lost to the new one.
    EXPECT_TRUE(Exists("broken.yw.unreadable"));
}

// AutoLoad asks only whether some record is current. Load would have switched to "second" here and
// dropped the running quest.
TEST_F(LifecycleTest, AutoLoadKeepsACurrentRecordOfAnyName) {
    NarrativeData* current = NarrativeData::NewGame("first");
    current->StartQuest("q");
    EXPECT_EQ(NarrativeData::AutoLoad("second"), current);
    EXPECT_EQ(NarrativeData::file_loaded, "first");
    EXPECT_TRUE(current->IsQuestActive("q"));
}

TEST_F(LifecycleTest, AutoLoadWithoutAFileStartsANewRecordOfThatName) {
    // Where Load answers null for a missing file, AutoLoad answers the new record, so its callers
    // have something to work with.
    NarrativeData* data = NarrativeData::AutoLoad("slot");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->filename, "slot");
    EXPECT_EQ(NarrativeData::file_loaded, "slot");
    EXPECT_TRUE(data->custom_values_str.has_value());
}

TEST_F(LifecycleTest, LoadLastUsesTheLastSaveSettingOrPlayer) {
    EXPECT_EQ(NarrativeData::LoadLast()->filename, "player");
    // LoadLast keeps a current record, so it must be dropped before the changed setting can take
    // effect.
    NarrativeData::Unload();
    SaveSystem::SetLastSave("hero");
    // The setting lives in the database file, not in memory.
    engine::Settings::Close();
    EXPECT_EQ(NarrativeData::LoadLast()->filename, "hero");
    EXPECT_EQ(NarrativeData::file_loaded, "hero");
    // With a record current, LoadLast keeps it.
    NarrativeData* current = NarrativeData::Get();
    SaveSystem::SetLastSave("other");
    EXPECT_EQ(NarrativeData::LoadLast(), current);
}

TEST_F(LifecycleTest, SaveStampsTheRecordMakesItCurrentAndRemembersTheName) {
    NarrativeData::NewGame("old");
    auto data = std::make_shared<NarrativeData>("inner name");
    // The stamps start with values that a save must replace, while time gets one that it must
    // leave alone.
    data->version = "0.0.0-stale";
    data->last_save = DateTime{1, DateTime::Kind::Utc};
    data->time = 12.5f;
    // Taken before the save, so the new stamp can be checked as not earlier than this without
    // knowing the exact moment.
    const DateTime before = DateTime::Now();

    NarrativeData::Save("slot", data);

    // The pointer is compared, not the content: a record held by a shared_ptr becomes current
    // itself, without a copy.
    EXPECT_EQ(NarrativeData::Get(), data.get());
    EXPECT_EQ(NarrativeData::file_loaded, "slot");
    EXPECT_EQ(data->filename, "slot");
    EXPECT_EQ(data->version, std::string(engine::Version()));
    EXPECT_EQ(data->last_save.kind, DateTime::Kind::Local);
    EXPECT_GE(data->last_save.ticks, before.ticks);
    EXPECT_EQ(data->time, 12.5f);
    EXPECT_EQ(SaveSystem::GetLastSave(), "slot");
    // Closing the store makes the next read come from the database file, so the name is shown to
    // be persistent.
    engine::Settings::Close();
    EXPECT_EQ(SaveSystem::GetLastSave(), "slot");
}

// The record is renamed and made current even though no file can be written under the name; only
// the file and the last-save setting are held back.
TEST_F(LifecycleTest, SaveUnderAnInvalidNameChangesTheRecordButNotTheSetting) {
    SaveSystem::SetLastSave("kept");
    auto data = std::make_shared<NarrativeData>();
    NarrativeData::Save("with.dot", data);
    EXPECT_EQ(NarrativeData::Get(), data.get());
    EXPECT_EQ(NarrativeData::file_loaded, "with.dot");
    EXPECT_EQ(data->filename, "with.dot");
    EXPECT_EQ(SaveSystem::GetLastSave(), "kept");
    EXPECT_FALSE(Exists("with.dot.yw"));
    // Guards against the part after the dot being taken for an extension and replaced, which would
    // write to another slot.
    EXPECT_FALSE(Exists("with.yw"));

    NarrativeData::Save("a/b", std::make_shared<NarrativeData>());
    EXPECT_EQ(NarrativeData::file_loaded, "a/b");
    EXPECT_EQ(SaveSystem::GetLastSave(), "kept");
}

TEST_F(LifecycleTest, SaveOfNothingOrUnderABlankNameIsIgnored) {
    NarrativeData* current = NarrativeData::NewGame("slot");
    NarrativeData::Save("other", nullptr);
    auto data = std::make_shared<NarrativeData>("mine");
    // The same record is offered under each blank name. Its own name must not change, so the
    // refusal comes before any stamping.
    for (const std::string blank : {"", "  ", "\t"})
        NarrativeData::Save(blank, data);
    EXPECT_EQ(NarrativeData::Get(), current);
    EXPECT_EQ(NarrativeData::file_loaded, "slot");
    EXPECT_EQ(data->filename, "mine");
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
}

TEST_F(LifecycleTest, InstanceSaveUsesTheCurrentName) {
    NarrativeData::NewGame("current");
    auto data = std::make_shared<NarrativeData>("own name");
    // The name that is current wins over the record's own, which is overwritten with "current".
    data->Save();
    EXPECT_EQ(NarrativeData::Get(), data.get());
    EXPECT_EQ(data->filename, "current");
    EXPECT_EQ(SaveSystem::GetLastSave(), "current");

    // A record on the stack: a copy of it becomes current, and it is stamped as well.
    NarrativeData local("local");
    local.SetCustomInt("v", 4);
    local.Save();
    ASSERT_NE(NarrativeData::Get(), nullptr);
    EXPECT_NE(NarrativeData::Get(), &local);
    EXPECT_EQ(NarrativeData::Get()->GetCustomInt("v"), 4);
    EXPECT_EQ(local.filename, "current");
    // Full equality includes the save time, so the copy and the local record must carry the very
    // same stamp, not two taken one after the other.
    EXPECT_TRUE(*NarrativeData::Get() == local);
}

TEST_F(LifecycleTest, InstanceSaveWithoutACurrentNameDoesNothing) {
    auto data = std::make_shared<NarrativeData>("own name");
    // Override sets a record without setting a name, which leaves the instance Save with no name
    // to save under.
    NarrativeData::Override(data);
    data->Save();
    EXPECT_EQ(NarrativeData::file_loaded, "");
    EXPECT_EQ(data->filename, "own name");
    EXPECT_EQ(SaveSystem::GetLastSave(), "");
}

TEST_F(LifecycleTest, UnloadDropsRecordAndName) {
    NarrativeData::NewGame("slot");
    NarrativeData::Unload();
    EXPECT_EQ(NarrativeData::Get(), nullptr);
    EXPECT_EQ(NarrativeData::file_loaded, "");
    EXPECT_FALSE(NarrativeData::IsLoaded());
}

TEST_F(LifecycleTest, DeleteOfTheCurrentNameResetsTheRecordAndRemovesTheFile) {
    SaveSystem::SetLastSave("slot");
    PutFile("slot.yw");
    // A record with a value is current and a file of the same name exists, so the deletion has
    // both to deal with.
    NarrativeData* old = NarrativeData::NewGame("slot");
    old->SetCustomInt("v", 9);

    NarrativeData::Delete("slot");

    NarrativeData* fresh = NarrativeData::Get();
    ASSERT_NE(fresh, nullptr);
    // The new record is told from the old one by its missing value; comparing addresses would
    // prove little, as memory may be reused.
    EXPECT_FALSE(fresh->HasCustomInt("v"));
    EXPECT_EQ(fresh->filename, "slot");
    EXPECT_EQ(NarrativeData::file_loaded, "slot");
    EXPECT_FALSE(Exists("slot.yw"));
    EXPECT_EQ(SaveSystem::GetLastSave(), "slot");

    // The setting still names the deleted save, so a later start makes a new record of that name.
    NarrativeData::Unload();
    EXPECT_EQ(NarrativeData::LoadLast()->filename, "slot");
}

TEST_F(LifecycleTest, DeleteOfAnotherNameLeavesTheCurrentRecord) {
    PutFile("other.yw");
    PutFile("slot.yw");
    NarrativeData* current = NarrativeData::NewGame("slot");
    current->SetCustomInt("v", 9);
    // Only the file goes. The current record is reset just when the deleted name is the current
    // one.
    NarrativeData::Delete("other");
    EXPECT_EQ(NarrativeData::Get(), current);
    EXPECT_EQ(current->GetCustomInt("v"), 9);
    EXPECT_FALSE(Exists("other.yw"));
    EXPECT_TRUE(Exists("slot.yw"));
}

TEST_F(LifecycleTest, OverrideReplacesTheRecordButNotTheName) {
    NarrativeData::NewGame("slot");
    auto data = std::make_shared<NarrativeData>("elsewhere");
    NarrativeData::Override(data);
    EXPECT_EQ(NarrativeData::Get(), data.get());
    EXPECT_EQ(NarrativeData::file_loaded, "slot");
    // IsLoaded follows the name, not the record: here both are set, but after the Unload below a
    // record is current and the answer is still false.
    EXPECT_TRUE(NarrativeData::IsLoaded());

    NarrativeData::Unload();
    NarrativeData::Override(data);
    EXPECT_EQ(NarrativeData::Get(), data.get());
    EXPECT_FALSE(NarrativeData::IsLoaded());

    // Null is accepted and leaves no current record.
    NarrativeData::Override(nullptr);
    EXPECT_EQ(NarrativeData::Get(), nullptr);
}

}  // namespace
}  // namespace Yarnwick
