// halvorn-results --db: the same questions asked of the factory's central database, on a server
// of the test's own, answer as they do from a station's file holding the same records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "records/central_store.h"
#include "records/forwarder.h"
#include "support/child_process.h"
#include "support/private_postgres.h"
#include "support/station_records.h"
#include "support/test_folder.h"

namespace {

using testing_support::ProcessResult;
using testing_support::RunProcess;

// Three stations over two days into the station database `path`, each unit started at minute
// `number` of its run's hour. SN-1 fails at Bench 2 and passes at Bench 3; SN-5 is aborted at 2
// and passes at 3; SN-2 passes at 2 and fails at 1 (the stations' names do not sort in time
// order). Unit 2 of each run has an answer; Bench 1 has a link error outside any unit. Bench
// 2's second run goes on: it and its unit have no end.
void WriteStation(const std::string& path) {
  const std::vector<std::string> ok = {"PX", "", "2000", "ok"};
  const auto px = [](const char* reply) {
    return std::vector<std::string>{"PX", "1000", reply, "mismatch"};
  };
  const std::string uuid = "00000000-0000-4000-8000-00000000000";
  using testing_support::WriteRun;
  WriteRun(path, "Bench 2", uuid + "a", "ac/test_1.txt", "2026-12-07T09",
           {{1, "fail", {{"V1", "SN-1"}}, {ok, px("999")}},
            {2, "pass", {{"V1", "SN-2"}, {"V2", "say \"it's\",\r\nbye"}, {"R1", "5000"}}, {ok}},
            {3, "aborted", {{"V1", "SN-5"}}, {ok}}});
  WriteRun(path, "Bench 3", uuid + "b", "ac/test_2.txt", "2026-12-08T10",
           {{1, "pass", {{"V1", "SN-1"}}, {ok}},
            {2, "fail", {{"V1", "SN-3"}}, {px("5"), {"ID", "", "-", "time-out"}}},
            {3, "aborted", {{"V1", "SN-4"}}, {px("6"), px("4")}},
            {4, "pass", {{"V1", "SN-5"}, {"R1", "5000"}, {"C9", "x"}}, {ok}}});
  WriteRun(path, "Bench 1", uuid + "c", "ac/test_1.txt", "2026-12-08T11",
           {{1, "fail", {{"V1", "SN-2"}}, {px("7")}}}, true);
  WriteRun(path, "Bench 2", uuid + "d", "ac/test_2.txt", "2026-12-08T12", {{1, "", {}, {px("3")}}});
}

ProcessResult Results(const std::vector<std::string>& store, const std::string& command) {
  std::vector<std::string> argv = {testing_support::BinDir() + "/halvorn-results"};
  argv.insert(argv.end(), store.begin(), store.end());
  std::istringstream words(command);
  for (std::string word; words >> word;) argv.push_back(word == "_" ? "Bench 3" : word);
  return RunProcess(argv);
}

class ResultsCentralDb : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(server.Trouble(), "");
    server.Psql("CREATE DATABASE central");
    auto store = records::CentralStore::Connect(central);
    ASSERT_TRUE(store && (*store)->Migrate()) << store.Text();
    // The station's records, carried to the server as a station's forwarder carries them.
    WriteStation(folder / "records.db");
    records::ForwarderSettings settings{folder / "records.db", central, "Bench 1"};
    settings.idleSeconds = 0.02;
    records::Forwarder forwarder(settings);
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);  // a hang guard
    while (forwarder.Forwarded() == 0 || !forwarder.Waiting().Empty()) {
      ASSERT_LT(std::chrono::steady_clock::now(), until) << forwarder.Trouble();
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  testing_support::PrivatePostgres server;
  testing_support::TestFolder folder;
  const std::string central = server.Url("central");
};

// Every question gives the same exit status and the same bytes from either store: the two
// dialects of each question cannot drift apart. JSON lines compare the cells' types too.
TEST_F(ResultsCentralDb, EachQuestionAnswersAsTheStationsFileDoes) {
  for (const char* command : {"runs",
                              "runs --since 2026-12-08T10:00:00.001Z",
                              "runs --station _",
                              "runs --script test_1.txt",
                              "--format=jsonl runs",
                              "unit SN-1",
                              "unit 5000",
                              "unit bye",
                              "--format=jsonl unit SN-3",
                              "unit SN-9",
                              "yield",
                              "yield --since 2026-12-08",
                              "yield --by day",
                              "yield --by hour",
                              "yield --by script",
                              "yield --by station",
                              "yield --key v2",
                              "yield --since 2027-01-01",
                              "failures",
                              "failures --since 2026-12-08T10:30Z",
                              "export",
                              "export --since 2026-12-08T11:00Z",
                              "--format=jsonl export",
                              "export --per unit",
                              "--format=jsonl export --per unit --since 2026-12-08T10:04Z"}) {
    const ProcessResult station = Results({"--records", folder / "records.db"}, command);
    const ProcessResult factory = Results({"--db", central}, command);
    EXPECT_EQ(factory.exitCode, station.exitCode) << command << factory.err;
    // Nothing found only where nothing is there to find.
    const bool none = std::string(command).find("SN-9") != std::string::npos ||
                      std::string(command).find("2027") != std::string::npos;
    EXPECT_EQ(station.exitCode, none ? 1 : 0) << command << station.err;
    EXPECT_EQ(factory.out, station.out) << command;
    EXPECT_EQ(factory.err, station.err) << command;
  }
}

// A usage error for a string libpq cannot read or two stores named; 3 for no server, no schema
// or a newer one (check reports the newer one and ends with 1); the password never shown.
TEST_F(ResultsCentralDb, AServerThatCannotAnswerEndsWithThreeAndHidesThePassword) {
  int port = 0;
  const int closed = testing_support::BoundLoopbackSocket(port);
  testing_support::TestFolder empty;
  server.Psql("CREATE DATABASE bare");
  server.Psql("CREATE DATABASE future");
  auto future = records::CentralStore::Connect(server.Url("future"));
  ASSERT_TRUE(future && (*future)->Migrate()) << future.Text();
  server.Psql("UPDATE halvorn_schema SET version = 99", "future");
  const struct {
    std::vector<std::string> store;
    const char* command;
    int status;
    std::string says;  // on standard output for 0, else on standard error
  } cases[] = {
      {{"--db", "postgresql://st:s3cret@[::1/x"}, "runs", 2, "not a connection string"},
      {{"--db", "host=db password='s3cret"}, "yield", 2, "not a connection string"},
      {{"--db", central, "--records", folder / "records.db"}, "runs", 2, "no --records"},
      {{"--db=postgresql://st:s3cret@127.0.0.1:" + std::to_string(port) + "/x"},
       "runs",
       3,
       "postgresql://st:***@127.0.0.1:" + std::to_string(port) + "/x cannot be reached"},
      {{"--db", "host=" + empty.Path() + " password=s3cret dbname=x"},
       "check",
       3,
       "password=*** dbname=x cannot be reached"},
      {{"--db", server.Url("bare") + "&password=s3cret"}, "unit SN-1", 3, "no central schema"},
      {{"--db", server.Url("future")}, "failures", 3, "schema version 99, newer"},
      {{"--db", server.Url("future")}, "check", 1, "schema version 99, newer"},
      {{"--db", central}, "check", 0, "schema_version,2\r\nknown_schema_version,2\r\nverdict,ok"},
  };
  for (const auto& c : cases) {
    const ProcessResult run = Results(c.store, c.command);
    const std::string& said = c.status == 0 ? run.out : run.err;
    EXPECT_EQ(run.exitCode, c.status) << c.command << run.err;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.command << said;
    EXPECT_EQ((run.out + run.err).find("s3cret"), std::string::npos) << run.err;
  }
  ::close(closed);
}

}  // namespace
