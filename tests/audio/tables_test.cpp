// The two sound tables: rows to records, the per-type definitions, and the random choice of a clip.

#include "tests/audio/AudioFixture.h"

namespace audiotest {
namespace {

using YarvGame::Audio::AudioTables;

TEST_F(AudioTest, ARowBecomesARecordWithEvenlyChosenCandidates) {
    // Clip, volume and count belong together by position: a gets 80 and 1, b gets 100 and 1. Row 7
    // carries a type that does not exist.
    Init(R"(,[201,"UI","UI",["a","b"],[80,100],[1,1]],[7,"x","BGM",["m"],[100],[0]])");
    const auto& configs = manager->tables().m_Configs;
    ASSERT_EQ(configs.count(201), 1u);
    const auto& row = *configs.at(201);
    EXPECT_EQ(row.soundType, SoundType::ui);
    EXPECT_EQ(row.GroupPath, "UI");
    ASSERT_EQ(row.m_Clips.size(), 2u);
    EXPECT_FLOAT_EQ(row.m_Clips[0]->Volume, 0.8f);
    EXPECT_FLOAT_EQ(row.m_Clips[1]->Volume, 1.0f);
    EXPECT_TRUE(row.m_Clips[0]->IsFromAB);

    engine::Random::InitState(12345);
    int a = 0;
    // Counts how often the first of two candidates is drawn; about 500 of 1000 are expected, and
    // the seed keeps the result repeatable.
    for (int i = 0; i < 1000; ++i) a += row.GetPlayInfo() == row.m_Clips[0];
    EXPECT_GT(a, 400);
    EXPECT_LT(a, 600);

    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "【声音】Audio类型错误,id = 7,type = x"));
    // An unknown type is reported but does not cost the row: it is kept with the type bgm.
    EXPECT_EQ(configs.at(7)->soundType, SoundType::bgm);
    EXPECT_EQ(configs.at(7)->m_Clips[0]->PlayTimes, 0);
    EXPECT_TRUE(manager->isInited());
}

TEST_F(AudioTest, LaterIdsReplaceEarlierOnesButDefinitionsKeepTheFirst) {
    Init(
        R"(,[5,"ui","UI",["first"],[100],[1]],[5,"2","UI",["second"],[150],[1]])",
        R"(,[1,"type_bgm_fast_forward",[2]],[2,"type_bgm_fast_forward",[9]],[3,"type_ui",[4]],[4,"type_skill_type_voice_fast_forward",[3]])");
    const auto& row = *manager->tables().m_Configs.at(5);
    // Both rows have id 5, and the later one replaces the whole record, including its clip and
    // volume.
    EXPECT_EQ(row.m_Clips[0]->ClipPath, "second");
    EXPECT_FLOAT_EQ(row.m_Clips[0]->Volume, 1.5f);  // not clamped here
    EXPECT_EQ(row.soundType, SoundType::ui);        // a decimal type is its value

    ASSERT_NE(manager->GetTypeData(SoundType::bgm), nullptr);
    // The key appears twice, with 2 and then 9, and the first value stays, the reverse of what
    // happens to sound rows.
    EXPECT_EQ(manager->GetTypeData(SoundType::bgm)->fastForward, 2);
    ASSERT_NE(manager->GetTypeData(SoundType::ui), nullptr);
    // The key names the type but has no fast_forward part, so the type gets a definition whose
    // value stays 0 instead of taking the 4.
    EXPECT_EQ(manager->GetTypeData(SoundType::ui)->fastForward, 0);
    EXPECT_EQ(manager->GetTypeData(SoundType::skill)->fastForward, 3);  // one key, two types
    EXPECT_EQ(manager->GetTypeData(SoundType::voice)->fastForward, 3);
    EXPECT_EQ(manager->GetTypeData(SoundType::amb), nullptr);
}

TEST_F(AudioTest, ARowThatCannotBeReadIsSkippedAndTheRestLoads) {
    struct Case {
        const char* row;
        const char* why;
    };
    // Each case spoils one column: one volume for two clips, null counts, a volume that is not a
    // number, and null clips. The second string is what the log must mention.
    for (const Case& c : {Case{R"([9,"ui","UI",["a","b"],[100],[1,1]])", "content_volume"},
                          Case{R"([9,"ui","UI",["a"],[100],null])", "content_times"},
                          Case{R"([9,"ui","UI",["a"],["loud"],[1]])", "FormatException"},
                          Case{R"([9,"ui","UI",null,[100],[1]])", "content_path"}}) {
        // Without clearing, messages left by the case before could satisfy the checks of this one.
        log->Clear();
        AudioTables tables;
        // The bad row stands ahead of row 10, so the good row is reached only if loading goes on
        // after the failure.
        std::string config = R"([["id","type","group_path","content_path","content_volume","content_times"],)" +
                             std::string(c.row) + R"(,[10,"ui","UI",["ok"],[100],[1]]])";
        // The first definition has an empty value list and is skipped; the second must still load,
        // as with the sound rows.
        tables.Load(Bytes(R"([["id","type","value"],[1,"type_ui_fast_forward",[]],[2,"type_bgm",[1]]])"),
                    Bytes(config));
        EXPECT_EQ(tables.m_Configs.count(9), 0u) << c.row;
        EXPECT_EQ(tables.m_Configs.count(10), 1u) << c.row;
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "AudioConfig row 9 skipped")) << c.row;
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, c.why)) << c.row;
        EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "AudioDefine row type_ui_fast_forward skipped"));
        EXPECT_EQ(tables.defConfigDic.count("type_bgm"), 1u);
    }
    // An empty candidate list is a row that plays nothing, not a bad row.
    AudioTables tables;
    // The definitions may be absent altogether; the sound rows load without them.
    tables.Load(std::nullopt, Bytes(R"([["id","type","group_path","content_path","content_volume","content_times"],
        [3,"ui","UI",[],[],[]]])"));
    ASSERT_EQ(tables.m_Configs.count(3), 1u);
    // Callers must expect null from the choice, since a row can exist without a candidate.
    EXPECT_EQ(tables.m_Configs.at(3)->GetPlayInfo(), nullptr);
    // A table that is no table at all is one error; nothing is stored.
    tables.Load(Bytes("{not json"), Bytes("[1,2"));
    EXPECT_TRUE(log->Contains(engine::LogLevel::Error, "AudioConfig cannot be read"));
}

}  // namespace
}  // namespace audiotest
