// halvorn-results on databases the terminal's own writer made: its output and exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

#include "platform/files.h"
#include "records/station_db.h"
#include "results/output.h"
#include "results/since.h"
#include "support/child_process.h"
#include "support/private_postgres.h"
#include "support/station_records.h"
#include "support/test_folder.h"

namespace {

using records::StationDatabase;
using results::Cell;
using testing_support::ProcessResult;
using testing_support::RunProcess;
using testing_support::TestFolder;

// Three runs on two stations over two days (all times UTC), each unit started at minute
// `number` of its run's hour:
//
//   run  station  script          started           unit: V1, verdict
//   A    Bench 1  ac/test_1.txt   2026-12-07 09:00  1: SN-1 fail, 2: SN-2 pass, 3: SN-5 aborted
//   B    Bench 2  ac/test_2.txt   2026-12-08 10:00  1: SN-1 pass, 2: SN-3 fail,
//                                                    3: SN-4 aborted, 4: SN-5 pass
//   C    Bench 1  ac/test_1.txt   2026-12-08 11:00  1: SN-2 fail
//
// Failed exchanges: PX expected 1000 in A1, B2, twice in B3 and in C1 (replies 999, 5, 6, 4, 7);
// ID expected "" timed out in B2 and had a link error outside any unit in C at 11:30. A2 holds V2
// `say "hi", then` CR LF `bye`, V3 with control bytes, a NUL and Latin-1 letters (stored as
// UTF-8), and R1 5000, as B4 does. Unit 2 of each run has an answer.
void WriteStationRecords(const std::string& path) {
  const std::vector<std::string> ok = {"PX", "", "2000", "ok"};
  const auto px = [](const char* reply) {
    return std::vector<std::string>{"PX", "1000", reply, "mismatch"};
  };
  const std::string v2 = "say \"hi\", then\r\nbye", v3("\x01\x1f A\0B \xe9 \xfc", 10);
  using testing_support::WriteRun;
  WriteRun(path, "Bench 1", "run-a", "ac/test_1.txt", "2026-12-07T09",
           {{1, "fail", {{"V1", "SN-1"}}, {ok, px("999")}},
            {2, "pass", {{"V1", "SN-2"}, {"V2", v2}, {"V3", v3}, {"R1", "5000"}}, {ok}},
            {3, "aborted", {{"V1", "SN-5"}}, {ok}}});
  WriteRun(path, "Bench 2", "run-b", "ac/test_2.txt", "2026-12-08T10",
           {{1, "pass", {{"V1", "SN-1"}}, {ok}},
            {2, "fail", {{"V1", "SN-3"}}, {px("5"), {"ID", "", "-", "time-out"}}},
            {3, "aborted", {{"V1", "SN-4"}}, {px("6"), px("4")}},
            {4, "pass", {{"V1", "SN-5"}, {"R1", "5000"}}, {ok}}});
  WriteRun(path, "Bench 1", "run-c", "ac/test_1.txt", "2026-12-08T11",
           {{1, "fail", {{"V1", "SN-2"}}, {px("7")}}}, true);
}

std::string Program() {
  return testing_support::BinDir() + "/halvorn-results";
}

// halvorn-results on a pseudo-terminal (from util-linux's script); `out` without CR before LF.
ProcessResult RunOnTerminal(const std::vector<std::string>& args) {
  std::string command = "exec " + Program();
  for (const std::string& arg : args) command += " '" + arg + "'";
  ProcessResult result = RunProcess({"/usr/bin/script", "-qec", command, "/dev/null"});
  for (std::size_t at = 0; (at = result.out.find("\r\n", at)) != std::string::npos; ++at)
    result.out.erase(at, 1);
  return result;
}

// CSV lines, each ended as CSV ends them.
std::string Csv(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::string Bytes(const std::string& path) {
  std::string bytes;
  platform::ReadFile(path, bytes);
  return bytes;
}

class ResultsProgram : public testing::Test {
 protected:
  void SetUp() override { WriteStationRecords(db); }
  ProcessResult Run(std::vector<std::string> args, bool terminal = false) {
    args.insert(args.begin(), {"--records", db});
    if (terminal) return RunOnTerminal(args);
    args.insert(args.begin(), Program());
    return RunProcess(args);
  }
  // `args` end with `status` and write `out` through a pipe; on standard
  // error only "nothing found" (1) or the mistake and the usage hint (2).
  void Expect(const std::vector<std::string>& args, int status, const std::string& out) {
    std::string name;
    for (const std::string& arg : args) name += arg + " ";
    const auto run = Run(args);
    EXPECT_EQ(run.exitCode, status) << name << run.err;
    EXPECT_EQ(run.out, out) << name;
    if (status == 2) {
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << name << run.err;
      EXPECT_NE(run.err.find("\nusage: halvorn-results"), std::string::npos) << name << run.err;
    } else {
      EXPECT_EQ(run.err, status == 1 ? "halvorn-results: nothing found\n" : "") << name;
    }
  }
  TestFolder folder;
  const std::string db = folder / "records.db";
};

// Each command line: its exit status and its output through a pipe (CSV unless told otherwise).
TEST_F(ResultsProgram, EachCommandLineGivesItsOutputAndExitStatus) {
  const std::vector<std::string> runs = {
      "started_utc,ended_utc,station,mode,file,ending,exit_status,fail_count,units",
      "2026-12-07T09:00:00.000Z,2026-12-07T09:59:00.000Z,Bench 1,script,ac/test_1.txt,end,0,0,3",
      "2026-12-08T10:00:00.000Z,2026-12-08T10:59:00.000Z,Bench 2,script,ac/test_2.txt,end,0,0,4",
      "2026-12-08T11:00:00.000Z,2026-12-08T11:59:00.000Z,Bench 1,script,ac/test_1.txt,end,0,0,1"};
  const std::string a2 = "2026-12-07T09:00:00.000Z,Bench 1,ac/test_1.txt,2,pass,";
  const std::string b = "2026-12-08T10:00:00.000Z,Bench 2,ac/test_2.txt,";
  const std::string runC = "run-c,2026-12-08T11:00:00.000Z,Bench 1,script,ac/test_1.txt,";
  const std::string unit =
      "run_started_utc,station,file,unit,verdict,item,name,text,expected,reply,outcome";
  const std::string yield = "units,passed,failed,aborted,keys_judged,first_pass,first_pass_yield";
  const std::string day08 = "5,2,2,1,2,1,50.0%", bench2 = "4,2,1,1,2,1,50.0%";
  const std::string failures = "command,expected,count,last_utc,last_V1";
  Expect({"runs"}, 0, Csv(runs));
  Expect({"runs", "--since", "2026-12-08T10:00:00.001Z"}, 0, Csv({runs[0], runs[3]}));
  Expect({"runs", "--station=Bench 1", "--since", "2026-12-08"}, 0, Csv({runs[0], runs[3]}));
  Expect({"runs", "--script", "test_2.txt"}, 0, Csv({runs[0], runs[2]}));
  Expect({"runs", "--script", "ac/test_1.txt"}, 0, Csv({runs[0], runs[1], runs[3]}));
  // Part of a file's name is no script's name.
  Expect({"runs", "--script", "t_1.txt"}, 1, "");
  // Any variable holds it; each text comes back as stored.
  Expect({"unit", "5000"}, 0,
         Csv({unit, a2 + "value,V1,SN-2,,,", a2 + "value,V2,\"say \"\"hi\"\", then\r\nbye\",,,",
              a2 + "value,V3," + std::string("\x01\x1f A\0B \xc3\xa9 \xc3\xbc", 12) + ",,,",
              a2 + "value,R1,5000,,,", a2 + "answer,Serial,SN-2,,,input",
              a2 + "verdict,[LOOPONFAIL],,,,pass", b + "4,pass,value,V1,SN-5,,,",
              b + "4,pass,value,R1,5000,,,", b + "4,pass,verdict,[LOOPONFAIL],,,,pass"}));
  Expect({"unit", "SN-3"}, 0,
         Csv({unit, b + "2,fail,value,V1,SN-3,,,", b + "2,fail,answer,Serial,SN-3,,,input",
              b + "2,fail,verdict,[LOOPONFAIL],,,,fail",
              b + "2,fail,failed,Axis 01,PX,1000,5,mismatch",
              b + "2,fail,failed,Axis 01,ID,,-,time-out"}));
  Expect({"unit", "SN-9"}, 1, "");
  // First-pass yield counts a serial number once, by its first judged unit: SN-1
  // failed in A and passed in B, so is no first pass on the 8th either; SN-5 was
  // aborted in A and passed first in B; SN-4 was only aborted.
  Expect({"yield"}, 0, Csv({yield, "8,3,3,2,4,2,50.0%"}));
  Expect({"yield", "--since", "2026-12-08"}, 0, Csv({yield, day08}));
  Expect({"yield", "--by", "day"}, 0,
         Csv({"day," + yield, "2026-12-07,3,1,1,1,2,1,50.0%", "2026-12-08," + day08}));
  Expect({"yield", "--by", "hour", "--since", "2026-12-08"}, 0,
         Csv({"hour," + yield, "2026-12-08T10," + bench2, "2026-12-08T11,1,0,1,0,0,0,"}));
  Expect({"yield", "--by", "script", "--since", "2026-12-08"}, 0,
         Csv({"script," + yield, "ac/test_1.txt,1,0,1,0,0,0,", "ac/test_2.txt," + bench2}));
  // Only A2 has V2: every other unit is a physical unit of its own.
  Expect({"yield", "--key", "v2"}, 0, Csv({yield, "8,3,3,2,6,3,50.0%"}));
  Expect({"yield", "--since", "2027-01-01"}, 1, "");
  Expect({"--format", "table", "yield"}, 0,
         "units  passed  failed  aborted  keys_judged  first_pass  first_pass_yield\n"
         "8      3       3       2        4            2           50.0%\n");
  // The checks failing most, the later first among equals, with the last three serials.
  Expect({"failures"}, 0,
         Csv({failures, "PX,1000,5,2026-12-08T11:01:00.000Z,SN-2; SN-4; SN-3",
              "ID,,2,2026-12-08T11:30:00.000Z,SN-3"}));
  Expect({"failures", "--since", "2026-12-08T10:30Z"}, 0,
         Csv({failures, "ID,,1,2026-12-08T11:30:00.000Z,",
              "PX,1000,1,2026-12-08T11:01:00.000Z,SN-2"}));
  Expect({"failures", "--since", "2026-12-08T11:30:00.001Z"}, 1, "");
  Expect({"export", "--since", "2026-12-08T11:00Z"}, 0,
         Csv({"run_uuid,run_started_utc,station,mode,file,unit,V1,verdict,sequence,at_utc,device,"
              "command,expected,reply,outcome,round_trip_us",
              runC + "1,SN-2,fail,1,2026-12-08T11:01:00.000Z,Axis 01,PX,1000,7,mismatch,900",
              runC + ",,,2,2026-12-08T11:30:00.000Z,Axis 01,ID,,-,link error,5"}));
  // V1 SN-5, V2..V9, R1 5000, R2..C9.
  Expect({"export", "--per", "unit", "--since", "2026-12-08T10:04Z"}, 0,
         Csv({"run_uuid,run_started_utc,station,mode,file,unit,started_utc,ended_utc,verdict,"
              "fail_count,V1,V2,V3,V4,V5,V6,V7,V8,V9,R1,R2,R3,R4,R5,R6,R7,R8,R9,C1,C2,C3,C4,C5,C6,"
              "C7,C8,C9",
              "run-b,2026-12-08T10:00:00.000Z,Bench 2,script,ac/test_2.txt,4,"
              "2026-12-08T10:04:00.000Z,2026-12-08T10:04:00.000Z,pass,0,SN-5" +
                  std::string(9, ',') + "5000" + std::string(17, ','),
              runC + "1,2026-12-08T11:01:00.000Z,2026-12-08T11:01:00.000Z,fail,1,SN-2" +
                  std::string(26, ',')}));
  Expect({"export", "--since", "2027-01-01"}, 1, "");
  Expect({"check"}, 0,
         Csv({"check,result", "integrity,ok", "schema_version,4", "known_schema_version,4",
              "verdict,ok"}));
  for (const char* mistake :
       {"", "bogus", "runs --bogus", "runs --since", "runs --station=", "runs --since yesterday",
        "runs --since 2026-12-08 --since 2026-12-09", "runs --by day", "runs extra", "unit",
        "unit SN-1 SN-2", "yield --by week", "yield --key V0", "yield --key X1", "export --per run",
        "--format xml runs", "check --since 2026-12-08"}) {
    std::istringstream words(mistake);
    Expect({std::istream_iterator<std::string>(words), {}}, 2, "");
  }
}

// A terminal gets a table (columns as wide as their widest text, control bytes shown, not sent);
// JSON lines keep numbers and nulls.
TEST_F(ResultsProgram, ATerminalGetsATableAndJsonLinesTheirTypes) {
  EXPECT_EQ(Run({"yield", "--by", "station"}, true).out,
            "station  units  passed  failed  aborted  keys_judged  first_pass  first_pass_yield\n"
            "Bench 1  4      1       2       1        2            1           50.0%\n"
            "Bench 2  4      2       1       1        2            1           50.0%\n");
  const auto values = Run({"unit", "say"}, true);
  EXPECT_NE(values.out.find("  ^A^_ A^@B \xc3\xa9 \xc3\xbc\n"), std::string::npos) << values.out;
  EXPECT_NE(values.out.find("say \"hi\", then^M^Jbye"), std::string::npos) << values.out;
  EXPECT_EQ(Run({"--format", "csv", "check"}, true).out.find("check,result\r\n"), 0u);
  const auto jsonl = Run({"--format", "jsonl", "unit", "say"});
  EXPECT_NE(jsonl.out.find(R"("unit":2,"verdict":"pass","item":"value","name":"V3",)"
                           R"("text":"\u0001\u001f A\u0000B )"
                           "\xc3\xa9 \xc3\xbc"
                           R"(","expected":null,"reply":null,"outcome":null})"
                           "\n"),
            std::string::npos)
      << jsonl.out;
}

// Rows that never reached a full disk are no results.
TEST_F(ResultsProgram, OutputThatCannotBeWrittenEndsWithFour) {
  for (const char* command : {"export", "runs", "--help"}) {
    const auto run = RunProcess(
        {"/bin/sh", "-c", "\"$0\" --records \"$1\" $2 >/dev/full", Program(), db, command});
    EXPECT_EQ(run.exitCode, 4) << command << run.err;
    EXPECT_NE(run.err.find("could not be written"), std::string::npos) << run.err;
  }
  const auto help = Run({"runs", "--bogus", "--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);
}

// AppResults/records.db, or what AppConfig/Records.cfg names; RECORDS=OFF is said in words.
TEST(ResultsDataRoot, TheDatabaseIsFoundAsTheTerminalFindsIt) {
  TestFolder root;
  ASSERT_EQ(::mkdir((root / "AppResults").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((root / "AppConfig").c_str(), 0755), 0);
  const std::string db = root / "AppResults/records.db";
  WriteStationRecords(db);
  const auto runs = [&root](const std::string& records) {
    if (records.empty()) return RunProcess({Program(), "--data-root", root.Path(), "runs"});
    return RunProcess({Program(), "--data-root", root.Path(), "--records", records, "runs"});
  };
  EXPECT_EQ(runs("").exitCode, 0);
  ASSERT_TRUE(platform::WriteFileAtomic(root / "AppConfig/Records.cfg", "RECORDS=elsewhere.db\n"));
  EXPECT_EQ(runs("").exitCode, 3);
  EXPECT_NE(runs("").err.find(root / "elsewhere.db"), std::string::npos);
  EXPECT_EQ(runs(db).exitCode, 0);  // --records wins over the file
  ASSERT_TRUE(platform::WriteFileAtomic(root / "AppConfig/Records.cfg", "RECORDS=OFF\n"));
  EXPECT_EQ(runs("").exitCode, 3);
  EXPECT_NE(runs("").err.find("RECORDS=OFF"), std::string::npos);
}

// Whatever lies where the database should be, every command ends with 3 (check: 1 for a
// sound file found damaged or newer) on one line naming the file and why; no byte changes.
TEST(ResultsDatabase, AFileThatIsNoSoundDatabaseEndsWithThreeAndStaysAsItWas) {
  using Damage = std::tuple<std::string, const char*, int>;  // what, why, check's status
  for (const auto& [what, reason, checkStatus] :
       {Damage{"missing", "no such file", 3}, Damage{"folder", "a folder", 3},
        Damage{"empty", "empty", 3}, Damage{"text", "not an SQLite database", 3},
        Damage{"other", "without station records", 3}, Damage{"future", "schema version 99", 1},
        Damage{"damaged", "damaged", 1}, Damage{"schema", "malformed database schema", 1}}) {
    TestFolder folder;
    const std::string db = folder / "records.db";
    ASSERT_TRUE(what != "folder" || ::mkdir(db.c_str(), 0755) == 0);
    ASSERT_TRUE(what != "empty" || platform::WriteFileAtomic(db, ""));
    ASSERT_TRUE(what != "text" || platform::WriteFileAtomic(db, std::string(8192, 'x')));
    if (what == "other") RunProcess({"/usr/bin/sqlite3", db, "CREATE TABLE t (x)"});
    if (what == "future" || what == "damaged" || what == "schema") WriteStationRecords(db);
    if (what == "future") RunProcess({"/usr/bin/sqlite3", db, "PRAGMA user_version = 99"});
    std::string bytes = Bytes(db);
    if (what == "damaged") {
      // Every page after the first (the schema) overwritten.
      ASSERT_GT(bytes.size(), 8192u);
      for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    }
    if (what == "schema") {
      // An unclosed "[" in the schema: SQLite's message quotes it with its line ends.
      const std::string column = "number INTEGER NOT NULL";
      ASSERT_NE(bytes.find(column), std::string::npos);
      for (std::size_t at; (at = bytes.find(column)) != std::string::npos;)
        bytes.replace(at, column.size(), "number [NTEGER NOT NULL");
    }
    ASSERT_TRUE((what != "damaged" && what != "schema") || platform::WriteFileAtomic(db, bytes));
    for (const std::string command : {"runs", "unit", "yield", "failures", "export", "check"}) {
      std::vector<std::string> args = {Program(), "--records", db, command};
      if (command == "unit") args.push_back("SN-1");
      const auto run = RunProcess(args);
      const std::string name = what + " " + command + ": " + run.err;
      EXPECT_EQ(run.exitCode, command == "check" ? checkStatus : 3) << name;
      EXPECT_NE(run.err.find(db), std::string::npos) << name;
      EXPECT_NE(run.err.find(reason), std::string::npos) << name;
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << name;
    }
    EXPECT_EQ(Bytes(db), bytes) << what;
    EXPECT_EQ(platform::FileExists(db), what != "missing" && what != "folder") << what;
  }
}

// A database in a folder the user cannot write is read as it is, with the commits of a running
// terminal's WAL journal; only a -wal file without its writer's shared memory is refused.
TEST(ResultsDatabase, AFolderTheUserCannotWriteIsReadAllTheSame) {
  for (const std::string journal : {"none", "writer", "wal alone"}) {
    TestFolder folder;
    const std::string db = folder / "records.db";
    WriteStationRecords(db);
    std::unique_ptr<StationDatabase> writer;
    if (journal == "writer") {
      auto opened = StationDatabase::Open(db, 1000);
      ASSERT_TRUE(opened) << opened.Text();
      writer = std::move(*opened);
      records::RunStart start;
      start.uuid = "run-d";
      start.startedUtc = "2026-12-09T08:00:00.000Z";
      ASSERT_TRUE(writer->Begin() && writer->StartRun("Bench 3", "host", start) &&
                  writer->Commit());
    }
    ASSERT_TRUE(journal != "wal alone" || platform::WriteFileAtomic(db + "-wal", ""));
    // As root, a copy of the program runs as nobody; else the folder is made read-only.
    std::vector<std::string> argv;
    std::string program = Program();
    if (::geteuid() == 0) {
      if (::access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root";
      argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
      ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
      for (const char* file : {"", "-wal", "-shm"}) ::chmod((db + file).c_str(), 0644);
      program = folder / "halvorn-results";
      ASSERT_TRUE(platform::WriteFileAtomic(program, Bytes(Program())));
      ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    } else {
      ASSERT_EQ(::chmod(folder.Path().c_str(), 0555), 0);
    }
    argv.insert(argv.end(), {program, "--records", db, "runs", "--since", "2026-12-08T11:00Z"});
    const std::string before = Bytes(db);
    const auto run = RunProcess(argv);
    ::chmod(folder.Path().c_str(), 0700);
    EXPECT_EQ(Bytes(db), before) << journal;
    if (journal == "wal alone") {
      EXPECT_EQ(run.exitCode, 3) << run.out;
      EXPECT_NE(run.err.find("a program is writing it"), std::string::npos) << run.err;
      continue;
    }
    EXPECT_EQ(run.exitCode, 0) << journal << run.err;
    EXPECT_NE(run.out.find("2026-12-08T11:00:00.000Z,2026-12-08T11:59:00.000Z,Bench 1"),
              std::string::npos)
        << journal << run.out;
    EXPECT_EQ(run.out.find("2026-12-09T08:00:00.000Z,,Bench 3") != std::string::npos,
              journal == "writer")
        << journal << run.out;
  }
}

// init makes the central schema on a server of the test's own, then finds it up to date; a
// string libpq cannot read is a usage error, no server ends with 3, neither shows the password.
TEST(ResultsCentral, InitMakesTheSchemaOnceAndTellsWhyItCannot) {
  testing_support::PrivatePostgres server;
  ASSERT_EQ(server.Trouble(), "");
  int port = 0;
  const int closed = testing_support::BoundLoopbackSocket(port);
  const std::string nowhere = "postgresql://st:s3cret@127.0.0.1:" + std::to_string(port) + "/x";
  const struct {
    std::vector<std::string> args;
    int status;
    std::string says;  // on standard output for 0, else on standard error
  } cases[] = {
      {{"init", server.Url()}, 0, server.Url() + ": schema version 2, created\n"},
      {{"init", server.Url()}, 0, server.Url() + ": schema version 2, up to date\n"},
      {{"init"}, 2, "init needs the central database's connection string"},
      {{"init", "postgresql://st:s3cret@[::1/x"}, 2, "not a connection string"},
      {{"init", nowhere}, 3, "postgresql://st:***@127.0.0.1:"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv = {Program()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult run = RunProcess(argv);
    EXPECT_EQ(run.exitCode, c.status) << run.err;
    EXPECT_TRUE(c.status == 0 ? run.out == c.says : run.err.find(c.says) != std::string::npos)
        << run.out << run.err;
    EXPECT_EQ((run.out + run.err).find("s3cret"), std::string::npos) << run.err;
  }
  ::close(closed);
}

// The forms it reads and writes: --since times, JSON strings, table cells.
TEST(ResultsSince, DatesAndTimesBecomeTheRecordsUtcForm) {
  const std::int64_t now = 1796709444;  // 2026-12-08T05:57:24Z
  const std::string day = "2026-12-08T00:00:00.000Z";
  using Case = std::pair<const char*, std::optional<std::string>>;
  for (const auto& [text, since] :
       {Case{"2026-12-08", day}, Case{"today", day},
        Case{"2026-12-08T05:57:24.1Z", "2026-12-08T05:57:24.100Z"},
        Case{"2026-12-08T05:57:24.123456Z", "2026-12-08T05:57:24.123Z"},
        Case{"2026-12-08T05:57", "2026-12-08T05:57:00.000Z"},
        Case{"2026-12-08t05:57:24z", "2026-12-08T05:57:24.000Z"},
        Case{"2026-12-08T00:30:00+0100", "2026-12-07T23:30:00.000Z"},
        Case{"2026-12-31T23:30:00-01:00", "2027-01-01T00:30:00.000Z"},
        Case{"2000-02-29", "2000-02-29T00:00:00.000Z"},
        Case{"2024-02-29", "2024-02-29T00:00:00.000Z"},
        // Not a day of the calendar, not a time of the day, not the form.
        Case{"2100-02-29", std::nullopt}, Case{"2026-04-31", std::nullopt},
        Case{"2026-00-10", std::nullopt}, Case{"2026-13-01", std::nullopt},
        Case{"2026-12-08T24:00", std::nullopt}, Case{"2026-12-08T23:60", std::nullopt},
        Case{"2026-12-08T05:57:24.", std::nullopt}, Case{"2026-12-08T05:57:24+1", std::nullopt},
        Case{"2026-12-08T05:57:24+01:", std::nullopt},
        Case{"2026-12-08T05:57:24Zjunk", std::nullopt}, Case{"2026-12-08 05:57", std::nullopt},
        Case{"2026-12-8", std::nullopt}, Case{"Today", std::nullopt}, Case{"", std::nullopt}}) {
    EXPECT_EQ(results::ParseSince(text, now), since) << text;
  }
}

TEST(ResultsOutput, JsonStringsEscapeControlBytesAndKeepOnlyValidUtf8) {
  using Case = std::pair<std::string, std::string>;
  for (const auto& [text, json] :
       {Case{"q\"b\\", R"("q\"b\\")"}, Case{"\n\r\t", R"("\n\r\t")"},
        Case{std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        Case{"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", "\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        // Latin-1, a lone continuation, a cut sequence, an overlong form, a surrogate, beyond
        // U+10FFFF: each invalid byte is U+FFFD.
        Case{"\xe9", R"("\ufffd")"}, Case{"\x80x", R"("\ufffdx")"},
        Case{"\xe2\x82", R"("\ufffd\ufffd")"}, Case{"\xc0\xaf", R"("\ufffd\ufffd")"},
        Case{"\xed\xa0\x80", R"("\ufffd\ufffd\ufffd")"},
        Case{"\xf4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}}) {
    EXPECT_EQ(results::JsonString(text), json) << json;
  }
}

TEST(ResultsOutput, ATableCellShowsWhatWouldCommandTheTerminal) {
  using Case = std::pair<std::string, std::string>;
  for (const auto& [text, shown] :
       {Case{"plain \xc3\xa9\xe2\x82\xac", "plain \xc3\xa9\xe2\x82\xac"},
        Case{std::string("\x1b[2J\0\n\x7f", 7), "^[[2J^@^J^?"},
        Case{"\xc2\x9b"
             "2J \xc2\x80 \xc2\xa0",
             "\\x9B2J \\x80 \xc2\xa0"},
        Case{"\x9b\xff\xe2\x82", "\\x9B\\xFF\\xE2\\x82"}}) {
    EXPECT_EQ(results::Visible(text), shown) << shown;
  }
}

TEST(ResultsOutput, ATableAlignsColumnsByCharactersNotBytes) {
  std::ostringstream out;
  results::Output table(out, results::Format::Table, {"name", "n", "note"});
  table.Row({Cell::Text("\xc3\xa9t\xc3\xa9"), Cell::Number(12), Cell::Text("a\tb")});
  table.Row({Cell::Text("longer"), Cell::Null(), Cell::Text("")});
  table.Finish();
  EXPECT_EQ(out.str(),
            "name    n   note\n"
            "\xc3\xa9t\xc3\xa9     12  a^Ib\n"
            "longer\n");
}

}  // namespace
