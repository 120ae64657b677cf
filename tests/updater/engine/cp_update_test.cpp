/*
 * Drives the CPUpdate engine end to end against a local file server: each test packs the bench's
 * application folder into a release below the server root, builds an engine that installs into the
 * bench's install folder, and calls Create and then Update while a RecordingSink collects the
 * engine's events. Create has to run before every run; it reads the installed data file or takes
 * the given URLs, and it asks the servers for the version file. Run then waits for the end event
 * of that same run. The tests check installed bytes, request counts on the server, error codes and
 * log lines. The cases are first install, re-checks, time tolerance, skipped items, version slots,
 * worker failover, cancelling, interrupted runs and signature checks.
 */
#include "standin/fileserver/file_server.h"
#include "updater/engine/cp_update.h"

#include "engine_fixture.h"

#include <gtest/gtest.h>
#include <thread>

namespace darvell {
namespace {

using namespace darvell::testing;
namespace fs = std::filesystem;

// A fixed UTC+9 zone. The release's archives carry UTC+9 wall-clock times, so with this zone an
// installed file's time equals its listed time.
const FixedTimeZone kSeoul(9 * 3600);

// The data file's transfer is reported with an empty path; items carry theirs.
long ItemBegins(const std::vector<std::pair<int, std::string>>& begins) {
    // Only transfers with a path count, so the data file's own transfer is left out. For example,
    // {(0,""), (0,"Darvell"), (1,"img/logo.bmp")} gives 2.
    return std::count_if(begins.begin(), begins.end(),
                         [](const auto& b) { return !b.second.empty(); });
}

// A release "darvell" version 5 of a small application, served by the stand-in
// file server, and an engine that installs into an empty folder.
class EngineTest : public ::testing::Test {
protected:
    // Each test gets a fresh bench, server and sink. The server must be started before Url() can
    // name its port.
    void SetUp() override {
        ASSERT_TRUE(server.Start());
        // AddFiles gives every file the time 1700000000. With four files, a first install reports
        // a start count of 4.
        bench.AddFiles({{"Darvell", std::string(3000, 'D')},
                        {"img/logo.bmp", std::string(5000, 'L')},
                        {"txt/deep/readme.txt", "read me"},
                        {"tmp/template.txt", "template"}});
    }
    std::string Url() const { return server.BaseUrl() + "/rel"; }
    // The server answers below "/rel/".
    fs::path Root() const { return bench.root() / "rel"; }
    // Packs into Root()/darvell/<version> with Url() as the only listed server. With sign false no
    // private key is set, so the data file carries no signature.
    bool PackServed(int version = 5, bool sign = true) {
        PackOptions o;
        o.app_folder = bench.app();
        o.out_folder = Root();
        o.name = "darvell";
        o.version = version;
        o.urls = {Url()};
        if (sign)
            o.private_key = bench.key_file();
        ReleasePacker packer(o);
        return packer.Pack();
    }
    // With with_key false the settings hold an empty public key, and the engine installs without
    // verifying and logs "release not verified".
    std::unique_ptr<CPUpdate> Engine(bool with_key = true, const TimeZone* zone = &kSeoul) {
        auto e = std::make_unique<CPUpdate>(bench.Settings(zone, with_key));
        e->SetOutbound(&sink);
        return e;
    }
    // One run; returns its success.
    bool Run(CPUpdate& engine, bool full_check = false) {
        // The index is taken before Update, so WaitEnd waits for this run's end and not an earlier
        // one. After two finished runs it waits for end number 3.
        const size_t run = sink.EndCount() + 1;
        // An Update that refuses to start produces no end event, so there is nothing to wait for.
        if (!engine.Update(full_check))
            return false;
        return sink.WaitEnd(run);
    }
    int DataFetches(int version = 5) const {
        return server.CountRequests("/u_dat.dat_" + std::to_string(version) + ".dat");
    }

    Bench bench;
    // Members are built in declaration order, so bench already exists when bench.root() is passed
    // to the server.
    FileServer server{FileServer::Options{bench.root(), {}, {}}};
    RecordingSink sink;
};

TEST_F(EngineTest, FirstRunInstallsEveryFileAndALaterRunFetchesNothing) {
    ASSERT_TRUE(PackServed());
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    EXPECT_EQ(engine->server_version(), 5);
    ASSERT_TRUE(Run(*engine));
    EXPECT_EQ(engine->error_code(), 0);
    EXPECT_TRUE(bench.InstallMatchesApp());
    EXPECT_TRUE(bench.TemporaryFiles().empty());
    EXPECT_EQ(sink.start_count, 4);
    // OnStartUpdate reports the bytes of the archives still to fetch, which match the engine's own
    // total.
    EXPECT_EQ(sink.start_bytes, engine->total_bytes());
    // Progress covers the archives and, first, the zipped data file.
    EXPECT_EQ(sink.progress_bytes,
              engine->total_bytes() +
                  static_cast<std::int64_t>(fs::file_size(Root() / "darvell/5/u_dat.dat_5.dat")));
    EXPECT_EQ(engine->remaining_count(), 0);
    // The first run fetches the zipped data file exactly once.
    EXPECT_EQ(DataFetches(), 1);
    EXPECT_NE(bench.Log().find("LoadItem : signature verified"), std::string::npos);

    // Second run from the installed data file: same version and CRC, nothing to fetch.
    auto again = Engine();
    // Create with no arguments uses the server list of the data file that is already installed.
    ASSERT_TRUE(again->Create());
    ASSERT_TRUE(Run(*again));
    // The version and CRC are unchanged, so the run starts with a count of 0 and fetches no
    // archive.
    EXPECT_EQ(sink.start_count, 0);
    EXPECT_EQ(DataFetches(), 1);
    // A full check always fetches the data file, and reads every file's CRC.
    ASSERT_TRUE(again->Create());
    // Even at the same version a full check fetches the data file again, which raises the count to
    // 2.
    ASSERT_TRUE(Run(*again, true));
    EXPECT_EQ(DataFetches(), 2);
    EXPECT_EQ(sink.start_count, 0);

    // Same size and time but other bytes: only a full check sees it.
    const fs::path readme = bench.install() / "txt/deep/readme.txt";
    // The new text has the same length and the old time is restored, so size and time still match
    // the list and only the bytes differ.
    const std::int64_t t = Mtime(readme);
    WriteAll(readme, "READ ME");
    SetMtime(readme, t);
    ASSERT_TRUE(again->Create());
    // A normal run trusts size and time and leaves the changed bytes in place.
    ASSERT_TRUE(Run(*again));
    EXPECT_EQ(ReadAll(readme), "READ ME");
    ASSERT_TRUE(again->Create());
    // A full check compares each file's CRC, finds the difference and fetches the archive again.
    ASSERT_TRUE(Run(*again, true));
    EXPECT_EQ(ReadAll(readme), "read me");
    EXPECT_NE(bench.Log().find("33333333    txt/deep/readme.txt  0"), std::string::npos);
}

TEST_F(EngineTest, TheUpdatersOwnFileEndsAsFetchorTmpAndTheRunningOneIsUntouched) {
    // The added file has the same name as the settings' exe_file, "fetchor", so it is treated as
    // the updater itself.
    bench.AddFiles({{"fetchor", "new updater"}});
    ASSERT_TRUE(PackServed());
    // The install folder already holds a different "running" copy, which must survive the run.
    WriteAll(bench.install() / "fetchor", "running updater");
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    ASSERT_TRUE(Run(*engine));
    EXPECT_EQ(ReadAll(bench.install() / "fetchor"), "running updater");
    CPUnzip archive;
    // The new copy is left as the archive fetchor.tmp, with its entry stored under the upper-case
    // name.
    ASSERT_TRUE(archive.Open(bench.install() / "fetchor.tmp"));
    ASSERT_TRUE(archive.ExtractNamed("FETCHOR", bench.install() / "_u_temp_", false));
    EXPECT_EQ(ReadAll(bench.install() / "_u_temp_/fetchor"), "new updater");
    // Every other file is installed normally.
    EXPECT_TRUE(bench.InstallMatchesApp({"fetchor"}));
    // Create removes a left-over archive before the next run.
    ASSERT_TRUE(engine->Create());
    EXPECT_FALSE(fs::exists(bench.install() / "fetchor.tmp"));
}

// A file is current when its time is within a minute of the listed one, in
// the zone of Seoul and in another.
TEST_F(EngineTest, FilesWithinAMinuteAreCurrentAndOthersAreFetchedAgain) {
    // The same release is installed in each zone from an empty folder.
    ASSERT_TRUE(PackServed());
    const FixedTimeZone new_york(-5 * 3600);
    for (const TimeZone* zone :
         {static_cast<const TimeZone*>(&kSeoul), static_cast<const TimeZone*>(&new_york)}) {
        fs::remove_all(bench.install());
        fs::create_directories(bench.install());
        auto engine = Engine(true, zone);
        ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
        ASSERT_TRUE(Run(*engine));
        const fs::path file = bench.install() / "img/logo.bmp";
        // Unpacked from the UTC+9 wall clock of the release.
        const std::int64_t listed = 1700000000;
        // In Seoul the offset is 32400, so installed = listed. In New York it is -18000, so
        // installed = listed + 32400 + 18000 = listed + 50400.
        const std::int64_t installed = listed + 9 * 3600 - zone->OffsetAtUtc(listed);
        ASSERT_EQ(Mtime(file), installed);
        // 59 seconds off either way still counts as current. 60 seconds or more either way, and an
        // hour, make the engine fetch the archive again.
        for (std::int64_t delta : {59, -59, 60, -60, 3600}) {
            SetMtime(file, installed + delta);
            const int before = server.CountRequests("/img/logo.bmp.zip");
            ASSERT_TRUE(engine->Create());
            ASSERT_TRUE(Run(*engine));
            const bool fetched = server.CountRequests("/img/logo.bmp.zip") > before;
            EXPECT_EQ(fetched, delta >= 60 || delta <= -60) << delta;
            // A fetched file gets the installed time back; a file left alone keeps its shifted
            // time.
            EXPECT_EQ(Mtime(file), fetched ? installed : installed + delta) << delta;
        }
    }
}

TEST_F(EngineTest, ItemsWithFlagZeroAreNeverFetched) {
    // The release is unsigned because the edit below would break a signature, and the engine runs
    // without a key.
    ASSERT_TRUE(PackServed(5, false));
    ASSERT_TRUE(EditRelease(Root(), "darvell", 5, [](UDatHeader&, std::vector<UDatItem>& items) {
        // Flag 0 marks the item so that it is neither checked nor fetched.
        for (auto& item : items)
            if (item.path == "tmp/template.txt")
                item.flag = 0;
    }));
    auto engine = Engine(false);
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    ASSERT_TRUE(Run(*engine));
    EXPECT_FALSE(fs::exists(bench.install() / "tmp/template.txt"));
    EXPECT_EQ(server.CountRequests("/tmp/template.txt.zip"), 0);
    // Only three of the four files are counted for download.
    EXPECT_EQ(sink.start_count, 3);
    EXPECT_EQ(std::count(sink.checked.begin(), sink.checked.end(), "tmp/template.txt"), 0);
    EXPECT_NE(bench.Log().find("release not verified"), std::string::npos);
}

TEST_F(EngineTest, VersionFilesOfWrongLengthOrFourccAreSkippedForTheNextSlot) {
    // Four slots on one server, each with its own version file.
    const std::string good = EncodeUVer(UVer{7, 0x1234});
    // The four bodies are: cut to 11 bytes, one byte too long, a wrong leading four bytes, and the
    // valid encoding. Only slot 3 is usable.
    const std::vector<std::string> bodies = {good.substr(0, 11), good + "x",
                                             "XVER" + good.substr(4), good};
    UDatHeader header;
    header.name = "darvell";
    for (int i = 0; i < 4; ++i) {
        header.url[i] = server.BaseUrl() + "/s" + std::to_string(i);
        WriteAll(bench.root() / ("s" + std::to_string(i)) / "darvell/u_ver.dat", bodies[i]);
    }
    WriteAll(bench.install() / "u_dat.dat", EncodeUDatHeader(header));
    auto engine = Engine(false);
    ASSERT_TRUE(engine->Create());
    // All four slots are asked in turn, and the values come from slot 3.
    EXPECT_EQ(engine->server_version(), 7);
    EXPECT_EQ(engine->server_crc(), 0x1234u);
    EXPECT_EQ(server.CountRequests("/u_ver.dat"), 4);

    // Without the good slot no server delivers a version: 1020.
    WriteAll(bench.root() / "s3/darvell/u_ver.dat", bodies[0]);
    // Once slot 3 also holds the cut body, no slot gives a version and Create fails.
    EXPECT_FALSE(engine->Create());
    EXPECT_EQ(engine->error_code(), kErrNoVersion);
}

TEST_F(EngineTest, EmptySlotsMissingOrForeignDataFilesFailWithTheirCodes) {
    auto engine = Engine(false);
    // The install folder has no data file yet and no URL is given, so Create fails.
    EXPECT_FALSE(engine->Create());
    EXPECT_EQ(engine->error_code(), kErrNoLocalData);
    std::string wrong = EncodeUDatHeader(UDatHeader{});
    // Changing this byte alone is enough for the header check to reject the file.
    wrong[4] = 1; // u_version 1001
    WriteAll(bench.install() / "u_dat.dat", wrong);
    EXPECT_FALSE(engine->Create());
    EXPECT_EQ(engine->error_code(), kErrNoLocalData);
    EXPECT_NE(bench.Log().find("LoadHeader : file fourcc or u_version error (file:u_dat.dat)"),
              std::string::npos);

    // All four slots empty: no version (1020), and a run finds no server (3010).
    UDatHeader empty;
    empty.name = "darvell";
    WriteAll(bench.install() / "u_dat.dat", EncodeUDatHeader(empty));
    EXPECT_FALSE(engine->Create());
    EXPECT_EQ(engine->error_code(), kErrNoVersion);
    // Update fails at once because no slot holds a URL, so no end event follows.
    EXPECT_FALSE(Run(*engine));
    EXPECT_EQ(engine->error_code(), kErrCreateHttp);
    EXPECT_NE(bench.Log().find("CreateHttp : no http"), std::string::npos);
    // A missing name does nothing and succeeds.
    EXPECT_TRUE(engine->Create(Url(), "", ""));
}

// With equal probe times the first slot serves connection 0, which fetches the data file.
TEST_F(EngineTest, EqualProbeTimesKeepSlotOrder) {
    FileServer second{FileServer::Options{bench.root(), {}, {}}};
    ASSERT_TRUE(second.Start());
    const std::string url2 = second.BaseUrl() + "/rel";
    for (int order = 0; order < 2; ++order) {
        const int version = 10 + order;
        PackOptions o{bench.app(), Root(), "darvell", version, {}, bench.key_file()};
        o.urls = order == 0 ? std::vector<std::string>{Url(), url2}
                            : std::vector<std::string>{url2, Url()};
        ASSERT_TRUE(ReleasePacker(o).Pack());
        fs::remove_all(bench.install());
        fs::create_directories(bench.install());
        UpdateSettings s = bench.Settings(&kSeoul);
        // A constant clock makes every server probe take the same time, so the tie is broken by
        // slot order.
        s.ms_clock = [] { return std::int64_t{42}; };
        CPUpdate engine(s);
        engine.SetOutbound(&sink);
        // This first data file comes from the Create URL, which is always the local server.
        ASSERT_TRUE(engine.Create(Url(), "", "darvell")); // first data file from slot 0
        ASSERT_TRUE(Run(engine));
        ASSERT_TRUE(engine.Create()); // now ranked by the release's own list
        ASSERT_TRUE(Run(engine, true));
        const std::string data = "/u_dat.dat_" + std::to_string(version) + ".dat";
        const FileServer& first_slot = order == 0 ? server : second;
        const FileServer& second_slot = order == 0 ? second : server;
        // Each round uses its own version, so counts don't carry over. Order 0: the local server
        // serves both fetches (2, 0). Order 1: the local server serves the Create fetch and the
        // first slot's server serves the full check (1, 1).
        EXPECT_EQ(first_slot.CountRequests(data), order == 0 ? 2 : 1) << order;
        EXPECT_EQ(second_slot.CountRequests(data), order == 0 ? 0 : 1) << order;
    }
}

// With one answering server both workers fetch from it over their own connections.
TEST_F(EngineTest, OneAnsweringServerFeedsBothWorkers) {
    // The server is started and stopped only to get a URL on which nothing listens.
    FileServer dead{FileServer::Options{bench.root(), {}, {}}};
    ASSERT_TRUE(dead.Start());
    const std::string dead_url = dead.BaseUrl() + "/rel";
    dead.Stop();
    PackOptions o{bench.app(), Root(), "darvell", 5, {dead_url, Url()}, bench.key_file()};
    ASSERT_TRUE(ReleasePacker(o).Pack());
    server.StallAfter(1, ".zip");
    auto engine = Engine();
    // The dead URL comes first, so the engine has to pass over it; the log line checked below
    // shows that it failed.
    ASSERT_TRUE(engine->Create(dead_url, Url(), "darvell"));
    ASSERT_TRUE(engine->Update(false));
    // Each worker holds one stalled transfer: both are at work on the one server.
    EXPECT_TRUE(sink.WaitBegins([](const auto& begins) {
        bool w0 = false, w1 = false;
        for (const auto& b : begins)
            (b.first == 0 ? w0 : w1) = true;
        return w0 && w1;
    }));
    // The stalled transfers are let go only after both workers are seen busy on the one server.
    server.Release();
    ASSERT_TRUE(sink.WaitEnd()) << bench.Log();
    EXPECT_TRUE(bench.InstallMatchesApp());
    EXPECT_NE(bench.Log().find("CreateHttp : url download error"), std::string::npos);
}

TEST_F(EngineTest, CancelDuringDownloadsGives3060AndNoWorkerStartsAnotherItem) {
    ASSERT_TRUE(PackServed());
    server.StallAfter(1, ".zip");
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    ASSERT_TRUE(engine->Update(false));
    // Two item transfers are stalled before Stop is called.
    ASSERT_TRUE(sink.WaitBegins([](const auto& begins) { return ItemBegins(begins) >= 2; }));
    // Stop is called from a thread other than the test's.
    std::thread([&] { engine->Stop(); }).join();
    EXPECT_FALSE(sink.WaitEnd());
    EXPECT_EQ(engine->error_code(), kErrDownloadCancelled);
    // No worker begins a third item after the stop.
    EXPECT_EQ(ItemBegins(sink.Begins()), 2);
    server.Release();
    EXPECT_TRUE(bench.TemporaryFiles().empty());
    // The program file was one of the stalled items and never reaches the install folder.
    EXPECT_FALSE(fs::exists(bench.install() / "Darvell"));
}

TEST_F(EngineTest, CancelWhileCheckingGives3040) {
    ASSERT_TRUE(PackServed());
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    // The sink calls this outside its lock, so Stop can run inside the engine's own check
    // callback.
    sink.on_check = [&](const std::string&) {
        // The callback clears itself, so Stop is called only once.
        sink.on_check = nullptr;
        engine->Stop();
    };
    EXPECT_FALSE(Run(*engine));
    EXPECT_EQ(engine->error_code(), kErrCheckCancelled);
    // Cancelling during the check happens before any download is announced.
    EXPECT_EQ(sink.starts, 0);
    EXPECT_EQ(sink.checked.size(), 1u);
}

// Worker 1's server refuses every archive: it gives up after three failures
// and worker 0 fetches the rest.
TEST_F(EngineTest, AWorkerFailingThreeTimesEndsWhileTheOtherCompletes) {
    // Four tiny extra files give the second run four items to fetch.
    bench.AddFiles({{"a1", "1"}, {"a2", "2"}, {"a3", "3"}, {"a4", "4"}});
    FileServer refusing{FileServer::Options{bench.root(), {}, {}}};
    ASSERT_TRUE(refusing.Start());
    // The filter answers 404 for every archive and lets other paths through.
    refusing.SetFilter([](const std::string& path) { return path.ends_with(".zip") ? 404 : 0; });
    PackOptions o{bench.app(),     Root(), "darvell", 5, {Url(), refusing.BaseUrl() + "/rel"},
                  bench.key_file()};
    ASSERT_TRUE(ReleasePacker(o).Pack());
    UpdateSettings s = bench.Settings(&kSeoul);
    // A constant clock makes the probes tie, so slot 0, the local server, becomes connection 0.
    s.ms_clock = [] { return std::int64_t{0}; }; // equal times: slot 0 is connection 0
    CPUpdate engine(s);
    engine.SetOutbound(&sink);
    ASSERT_TRUE(engine.Create(Url(), "", "darvell")); // installs the list naming both servers
    ASSERT_TRUE(Run(engine));
    for (const char* name : {"a1", "a2", "a3", "a4"})
        fs::remove(bench.install() / name);
    const size_t before = sink.Begins().size();
    ASSERT_TRUE(engine.Create());
    ASSERT_TRUE(Run(engine));
    EXPECT_TRUE(bench.InstallMatchesApp());
    // Three refused archive requests are all the refusing server sees before worker 1 stops
    // trying.
    EXPECT_EQ(refusing.CountRequests(".zip"), 3);
    const auto begins = sink.Begins();
    // All four re-fetched items begin on worker 0.
    ASSERT_EQ(begins.size() - before, 4u);
    for (size_t i = before; i < begins.size(); ++i)
        EXPECT_EQ(begins[i].first, 0);
    EXPECT_EQ(engine.error_code(), 0);

    // When both workers fail, items are left: 3070.
    server.SetFilter([](const std::string& path) { return path.ends_with(".zip") ? 404 : 0; });
    // With both servers refusing archives, the two removed files cannot be fetched.
    fs::remove(bench.install() / "a1");
    fs::remove(bench.install() / "a2");
    ASSERT_TRUE(engine.Create());
    EXPECT_FALSE(Run(engine));
    // The run ends with items left.
    EXPECT_EQ(engine.error_code(), kErrItemsLeft);
}

TEST_F(EngineTest, AnInterruptedRunIsCompletedByTheNextRun) {
    // The files are large enough that transfers are still under way when the server goes away.
    bench.AddFiles(
        {{"big1.bin", std::string(300000, '1')}, {"big2.bin", std::string(300000, '2')}});
    ASSERT_TRUE(PackServed());
    // The port is kept, so the restarted server answers at the URL already written in the
    // installed list.
    const int port = server.port();
    server.StallAfter(100, ".zip");
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    ASSERT_TRUE(engine->Update(false));
    ASSERT_TRUE(sink.WaitBegins([](const auto& begins) { return ItemBegins(begins) >= 2; }));
    // The server is stopped in the middle of two transfers.
    server.Stop(); // the server goes away in the middle of two transfers
    EXPECT_FALSE(sink.WaitEnd());
    EXPECT_EQ(engine->error_code(), kErrItemsLeft);
    EXPECT_FALSE(bench.InstallMatchesApp());
    // The failed transfers leave no temporary files behind.
    EXPECT_TRUE(bench.TemporaryFiles().empty());

    FileServer restarted{FileServer::Options{bench.root(), {}, {}}};
    ASSERT_TRUE(restarted.Start("127.0.0.1", port));
    ASSERT_TRUE(engine->Create());
    ASSERT_TRUE(Run(*engine));
    EXPECT_TRUE(bench.InstallMatchesApp());
    // The restarted server is asked for no data file, since the list was already installed.
    EXPECT_EQ(restarted.CountRequests("/u_dat.dat_5.dat"), 0); // the list was already installed
}

TEST_F(EngineTest, ATamperedItemIsRefusedWhenAKeyIsConfigured) {
    ASSERT_TRUE(PackServed());
    WriteAll(bench.install() / "txt/deep/readme.txt", "old text");
    // The archive now holds other bytes; its own CRCs are consistent.
    ZipEntry evil{"txt/deep/readme.txt", "evil text", {}, 1700000000 + 9 * 3600, 0644};
    // The entry time is 1700000000 plus 9 hours, the same UTC+9 wall clock the packer writes.
    ASSERT_TRUE(WriteZip(Root() / "darvell/5/txt/deep/readme.txt.zip", {evil}));
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    EXPECT_FALSE(Run(*engine));
    // The archive's bytes don't match the signed list, so the item is refused and the old text
    // stays.
    EXPECT_EQ(engine->error_code(), kErrItemDigest);
    EXPECT_EQ(ReadAll(bench.install() / "txt/deep/readme.txt"), "old text");
    EXPECT_TRUE(bench.InstallMatchesApp({"txt/deep/readme.txt"}));
    EXPECT_TRUE(bench.TemporaryFiles().empty());

    // Fixing size and CRC in the list breaks its signature: the list is refused.
    ASSERT_TRUE(EditRelease(Root(), "darvell", 5, [](UDatHeader&, std::vector<UDatItem>& items) {
        for (auto& item : items)
            if (item.path == "txt/deep/readme.txt") {
                item.file_size = 9;
                item.crc = static_cast<std::uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>("evil text"), 9));
            }
    }));
    // EditRelease is called without a key, so the old signature bytes stay while size and CRC
    // change and the version file's CRC changes with them.
    const std::string installed_list = ReadAll(bench.install() / "u_dat.dat");
    ASSERT_TRUE(engine->Create());
    // The full check fetches the edited list, rejects its signature and leaves the installed list
    // as it was.
    EXPECT_FALSE(Run(*engine, true));
    EXPECT_EQ(engine->error_code(), kErrDataSignature);
    EXPECT_EQ(ReadAll(bench.install() / "u_dat.dat"), installed_list);
    EXPECT_EQ(ReadAll(bench.install() / "txt/deep/readme.txt"), "old text");

    // Without a key the old behaviour holds: the file is taken as it comes.
    auto unchecked = Engine(false);
    ASSERT_TRUE(unchecked->Create());
    // An engine without a key accepts the edited list and installs the new archive bytes.
    ASSERT_TRUE(Run(*unchecked, true));
    EXPECT_EQ(ReadAll(bench.install() / "txt/deep/readme.txt"), "evil text");
    EXPECT_NE(bench.Log().find("release not verified"), std::string::npos);
}

TEST_F(EngineTest, AnUnsignedReleaseIsRefusedWhenAKeyIsConfigured) {
    ASSERT_TRUE(PackServed(5, false));
    auto engine = Engine();
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    EXPECT_FALSE(Run(*engine));
    // An unsigned list is refused when a key is configured, and nothing is installed.
    EXPECT_EQ(engine->error_code(), kErrDataSignature);
    EXPECT_FALSE(fs::exists(bench.install() / "u_dat.dat"));
    EXPECT_FALSE(fs::exists(bench.install() / "Darvell"));
}

TEST_F(EngineTest, AZipSlipItemWritesNothingOutsideTheFolder) {
    ASSERT_TRUE(PackServed(5, false));
    // The entry name climbs one level out of the install folder, which would land in bench.base().
    ZipEntry evil{"../outside.txt", "evil", {}, 1700000000, 0644};
    ASSERT_TRUE(WriteZip(Root() / "darvell/5/Darvell.zip", {evil}));
    auto engine = Engine(false);
    ASSERT_TRUE(engine->Create(Url(), "", "darvell"));
    EXPECT_FALSE(Run(*engine));
    // The item fails and is counted as left, and nothing is written outside.
    EXPECT_EQ(engine->error_code(), kErrItemsLeft);
    EXPECT_FALSE(fs::exists(bench.base() / "outside.txt"));
    // All other files are still installed.
    EXPECT_TRUE(bench.InstallMatchesApp({"Darvell"}));
}

} // namespace
} // namespace darvell
