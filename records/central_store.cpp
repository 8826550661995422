#include "records/central_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace records {

using platform::Result;

namespace {

// Each entry takes the schema from its index to the next version; a new
// version is one more entry, never a change to an old one.
const char* const kMigrations[] = {
    R"sql(
CREATE TABLE halvorn_schema (version integer NOT NULL);
INSERT INTO halvorn_schema VALUES (0);
CREATE TABLE station (
  name text PRIMARY KEY,
  host text NOT NULL,
  first_seen timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE run (
  uuid uuid PRIMARY KEY,
  station text NOT NULL REFERENCES station(name),
  program_version text NOT NULL,
  mode text NOT NULL,
  file text NOT NULL,
  file_sha256 text NOT NULL,
  operator text NOT NULL,
  started_utc timestamptz NOT NULL,
  utc_offset_minutes integer NOT NULL
);
CREATE INDEX run_station_started ON run(station, started_utc);
CREATE INDEX run_file ON run(file);
-- A run's and a unit's end are rows of their own: a station only ever adds
-- rows, never changes one.
CREATE TABLE run_end (
  run_uuid uuid PRIMARY KEY REFERENCES run(uuid),
  station text NOT NULL,
  ended_utc timestamptz NOT NULL,
  ending text NOT NULL,
  exit_status integer,
  fail_count integer
);
CREATE TABLE unit (
  run_uuid uuid NOT NULL REFERENCES run(uuid),
  number integer NOT NULL,
  station text NOT NULL,
  started_utc timestamptz NOT NULL,
  PRIMARY KEY (run_uuid, number)
);
CREATE INDEX unit_started ON unit(started_utc);
CREATE TABLE unit_end (
  run_uuid uuid NOT NULL,
  number integer NOT NULL,
  station text NOT NULL,
  ended_utc timestamptz NOT NULL,
  verdict text NOT NULL,
  fail_count integer NOT NULL,
  PRIMARY KEY (run_uuid, number),
  FOREIGN KEY (run_uuid, number) REFERENCES unit(run_uuid, number)
);
CREATE INDEX unit_end_ended_station ON unit_end(ended_utc, station);
CREATE TABLE unit_value (
  run_uuid uuid NOT NULL,
  unit_number integer NOT NULL,
  station text NOT NULL,
  name text NOT NULL,
  value text NOT NULL,
  PRIMARY KEY (run_uuid, unit_number, name),
  FOREIGN KEY (run_uuid, unit_number) REFERENCES unit(run_uuid, number)
);
CREATE INDEX unit_value_value ON unit_value(value);
-- The exchanges by month: the key holds the month's column, as a
-- partitioned table's keys must.
CREATE TABLE exchange (
  run_uuid uuid NOT NULL REFERENCES run(uuid),
  sequence bigint NOT NULL,
  station text NOT NULL,
  unit_number integer,
  device text NOT NULL,
  command text NOT NULL,
  reply text NOT NULL,
  expected text NOT NULL,
  outcome text NOT NULL,
  round_trip_us bigint NOT NULL,
  at_utc timestamptz NOT NULL,
  PRIMARY KEY (run_uuid, sequence, at_utc)
) PARTITION BY RANGE (at_utc);
CREATE INDEX exchange_not_ok ON exchange(run_uuid, unit_number) WHERE outcome <> 'ok';
CREATE INDEX exchange_check ON exchange(command, expected) WHERE outcome <> 'ok';
CREATE TABLE answer (
  run_uuid uuid NOT NULL REFERENCES run(uuid),
  number bigint NOT NULL,
  station text NOT NULL,
  unit_number integer,
  prompt text NOT NULL,
  answer text NOT NULL,
  kind text NOT NULL,
  PRIMARY KEY (run_uuid, number)
);
CREATE TABLE verdict (
  run_uuid uuid NOT NULL REFERENCES run(uuid),
  number bigint NOT NULL,
  station text NOT NULL,
  unit_number integer,
  keyword text NOT NULL,
  subject text NOT NULL,
  outcome text NOT NULL,
  PRIMARY KEY (run_uuid, number)
);
CREATE TABLE file (
  run_uuid uuid NOT NULL REFERENCES run(uuid),
  number bigint NOT NULL,
  station text NOT NULL,
  unit_number integer,
  path text NOT NULL,
  kind text NOT NULL,
  file_number integer NOT NULL,
  size bigint NOT NULL,
  sha256 text NOT NULL,
  failure text NOT NULL,
  PRIMARY KEY (run_uuid, number)
);

-- The partition of the month (UTC) of `moment`, made when it is missing;
-- two stations that make it at once both go on. It runs as the schema's
-- owner, so a station that may only add rows can call it.
CREATE FUNCTION halvorn_exchange_month(moment timestamptz) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = public AS $$
DECLARE
  first timestamp := date_trunc('month', moment AT TIME ZONE 'UTC');
  name text := 'exchange_' || to_char(first, 'YYYY_MM');
BEGIN
  IF to_regclass(name) IS NULL THEN
    BEGIN
      EXECUTE format('CREATE TABLE %I PARTITION OF exchange FOR VALUES FROM (%L) TO (%L)',
                     name, first AT TIME ZONE 'UTC', (first + interval '1 month') AT TIME ZONE 'UTC');
    EXCEPTION WHEN duplicate_table THEN
      NULL;
    END;
  END IF;
  RETURN name;
END
$$;

-- What a dashboard reads.
CREATE VIEW yield_by_hour_station AS
SELECT date_trunc('hour', ended_utc AT TIME ZONE 'UTC') AS hour_utc, station,
       count(*) AS units,
       count(*) FILTER (WHERE verdict = 'pass') AS passed,
       count(*) FILTER (WHERE verdict = 'fail') AS failed,
       count(*) FILTER (WHERE verdict = 'aborted') AS aborted,
       round(100.0 * count(*) FILTER (WHERE verdict = 'pass')
             / nullif(count(*) FILTER (WHERE verdict IN ('pass', 'fail')), 0), 1) AS yield_percent
FROM unit_end
GROUP BY 1, 2;
-- A serial number (V1) counts once per script, by its first judged unit.
CREATE VIEW first_pass_yield_by_script AS
WITH judged AS (
  SELECT r.file AS script, v.value AS serial, e.verdict,
         row_number() OVER (PARTITION BY r.file, v.value
                            ORDER BY u.started_utc, u.run_uuid, u.number) AS nth
  FROM unit u
  JOIN unit_end e ON e.run_uuid = u.run_uuid AND e.number = u.number
  JOIN run r ON r.uuid = u.run_uuid
  JOIN unit_value v ON v.run_uuid = u.run_uuid AND v.unit_number = u.number AND v.name = 'V1'
  WHERE e.verdict IN ('pass', 'fail'))
SELECT script, count(*) AS serials,
       count(*) FILTER (WHERE verdict = 'pass') AS passed_first,
       round(100.0 * count(*) FILTER (WHERE verdict = 'pass') / count(*), 1)
         AS first_pass_yield_percent
FROM judged WHERE nth = 1
GROUP BY script;
CREATE VIEW failing_checks AS
SELECT command, expected, count(*) AS failures, max(at_utc) AS last_failure_utc
FROM exchange WHERE outcome <> 'ok'
GROUP BY command, expected;
CREATE VIEW units_in_progress AS
SELECT u.station, r.file AS script, u.run_uuid, u.number, u.started_utc
FROM unit u JOIN run r ON r.uuid = u.run_uuid
WHERE NOT EXISTS (SELECT 1 FROM unit_end e WHERE e.run_uuid = u.run_uuid AND e.number = u.number)
  AND NOT EXISTS (SELECT 1 FROM run_end e WHERE e.run_uuid = u.run_uuid);
)sql",
    // What waits on each station, as the station last told: a row when it
    // changes (at most once a minute), so the stations only ever add rows.
    R"sql(
CREATE TABLE forward_report (
  station text NOT NULL,
  reported_utc timestamptz NOT NULL DEFAULT now(),
  units bigint NOT NULL,
  runs bigint NOT NULL,
  exchanges bigint NOT NULL,
  others bigint NOT NULL,
  refused bigint NOT NULL
);
CREATE INDEX forward_report_station ON forward_report(station, reported_utc);
)sql",
};
static_assert(std::size(kMigrations) == kCentralSchemaVersion);

// Where a password starts in a key=value string: after "password" and "=",
// with or without blanks; npos when there is none from `from` on.
std::size_t PasswordValueAt(const std::string& text, std::size_t from, std::size_t& valueEnd) {
  for (std::size_t at = text.find("password", from); at != std::string::npos;
       at = text.find("password", at + 1)) {
    if (at > 0 && text[at - 1] != ' ' && text[at - 1] != '\t' && text[at - 1] != '?' &&
        text[at - 1] != '&') {
      continue;  // "oldpassword" and the like
    }
    std::size_t value = at + 8;
    while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
    if (value >= text.size() || text[value] != '=') continue;
    ++value;
    const bool uri = at > 0 && (text[at - 1] == '?' || text[at - 1] == '&');
    if (!uri) {
      while (value < text.size() && (text[value] == ' ' || text[value] == '\t')) ++value;
    }
    std::size_t end = value;
    if (!uri && end < text.size() && text[end] == '\'') {
      // A quoted value, with \' and \\ inside it.
      for (++end; end < text.size() && text[end] != '\''; ++end) {
        if (text[end] == '\\' && end + 1 < text.size()) ++end;
      }
      if (end < text.size()) ++end;
    } else {
      const char* stops = uri ? "&#" : " \t";
      end = text.find_first_of(stops, value);
      if (end == std::string::npos) end = text.size();
    }
    valueEnd = end;
    return value;
  }
  return std::string::npos;
}

// Where the passwords of `connection` are, first to last, as [start, end).
std::vector<std::pair<std::size_t, std::size_t>> PasswordSpans(const std::string& connection) {
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  // postgresql://user:password@host...: the password of the user part.
  for (const char* scheme : {"postgresql://", "postgres://"}) {
    if (connection.rfind(scheme, 0) != 0) continue;
    const std::size_t start = std::char_traits<char>::length(scheme);
    const std::size_t authorityEnd =
        std::min(connection.find_first_of("/?", start), connection.size());
    const std::size_t at = connection.rfind('@', authorityEnd);
    if (at == std::string::npos || at < start) break;
    const std::size_t colon = connection.find(':', start);
    if (colon != std::string::npos && colon < at) spans.emplace_back(colon + 1, at);
    break;
  }
  // password=... among the key=value pairs or the URL's parameters.
  std::size_t end = 0;
  for (std::size_t value = PasswordValueAt(connection, 0, end); value != std::string::npos;
       value = PasswordValueAt(connection, end, end)) {
    spans.emplace_back(value, end);
  }
  return spans;
}

// libpq's text about `connection` (which may quote it) without its passwords.
std::string Scrubbed(std::string text, const std::string& connection) {
  for (const auto& [start, end] : PasswordSpans(connection)) {
    const std::string secret = connection.substr(start, end - start);
    if (secret.empty()) continue;
    for (std::size_t at = 0; (at = text.find(secret, at)) != std::string::npos; at += 3) {
      text.replace(at, secret.size(), "***");
    }
  }
  return text;
}

using Clock = std::chrono::steady_clock;

// Waits until the connection's socket is ready for `events`; false when
// the time is up first or `giveUp` says so.
bool WaitFor(PGconn* pg, short events, Clock::time_point until, CentralStore::GiveUp giveUp,
             void* context) {
  for (;;) {
    if (giveUp && giveUp(context)) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd fd{PQsocket(pg), events, 0};
    // A short slice, so that a stop is seen soon.
    const int ready = ::poll(&fd, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 100)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
}

// libpq's text on one line: its line breaks and tabs as single blanks.
std::string Trimmed(const std::string& why) {
  std::string line;
  for (const char c : why) {
    const bool blank = c == '\n' || c == '\t' || c == ' ';
    if (!blank || (!line.empty() && line.back() != ' ')) line += blank ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// A failure of what a row holds, not of the server or the connection.
bool RefusesTheRow(const std::string& state) {
  return state.rfind("22", 0) == 0 || state.rfind("23", 0) == 0;
}

const char* CastOf(char cast) {
  switch (cast) {
    case 'u':
      return "::text::uuid";
    case 'z':
      return "::text::timestamptz";
    case 'i':
      return "::text::bigint";
    default:
      return "::text";
  }
}

}  // namespace

std::string CentralReason(const char* text, const std::string& connection) {
  return Scrubbed(Trimmed(text != nullptr ? text : ""), connection);
}

std::string MaskedConnection(const std::string& connection) {
  std::string masked = connection;
  const auto spans = PasswordSpans(connection);
  for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
    masked.replace(span->first, span->second - span->first, "***");
  }
  return masked;
}

CentralStore::CentralStore(pg_conn* connection, std::string masked)
    : connection_(connection), masked_(std::move(masked)) {}

CentralStore::~CentralStore() {
  PQfinish(connection_);
}

Result<pg_conn*> ConnectCentral(const std::string& connection, const char* application,
                                int timeoutSeconds, CentralGiveUp giveUp, void* context) {
  const std::string masked = MaskedConnection(connection);
  char* mistake = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &mistake);
  if (options == nullptr) {
    const std::string why = mistake != nullptr ? mistake : "out of memory";
    PQfreemem(mistake);
    // libpq quotes what it could not read, which may be a password.
    return Result<>::CallerMistake("the central database " + masked + " is not a connection " +
                                   "string libpq reads (" + CentralReason(why.c_str(), connection) +
                                   ")");
  }
  PQconninfoFree(options);
  // The wait for the server is bounded below (libpq's connect_timeout
  // bounds only its blocking connect). The string's own settings win over
  // these: they come later.
  const char* const keys[] = {"application_name", "client_encoding", "dbname", nullptr};
  const char* const values[] = {application, "UTF8", connection.c_str(), nullptr};
  PGconn* pg = PQconnectStartParams(keys, values, 1);
  if (pg == nullptr) return Result<>::SystemFailureSaying("out of memory for " + masked);
  const auto until = Clock::now() + std::chrono::seconds(timeoutSeconds);
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  bool answered = true;
  while (PQstatus(pg) != CONNECTION_BAD && step != PGRES_POLLING_OK &&
         step != PGRES_POLLING_FAILED) {
    answered =
        WaitFor(pg, step == PGRES_POLLING_READING ? POLLIN : POLLOUT, until, giveUp, context);
    if (!answered) break;
    step = PQconnectPoll(pg);
  }
  if (!answered || PQstatus(pg) != CONNECTION_OK) {
    const std::string why =
        answered ? PQerrorMessage(pg) : "no answer within " + std::to_string(timeoutSeconds) + " s";
    PQfinish(pg);
    return Result<>::SystemFailureSaying("the central database " + masked + " cannot be reached: " +
                                         CentralReason(why.c_str(), connection));
  }
  return pg;
}

Result<int> CentralSchemaVersion(pg_conn* pg, const std::string& masked) {
  // The table is asked for first: a query of a table that is not there
  // fails as a whole.
  int version = -1;
  for (const char* sql : {"SELECT CASE WHEN to_regclass('halvorn_schema') IS NULL THEN 0 END",
                          "SELECT max(version) FROM halvorn_schema"}) {
    PGresult* result = PQexec(pg, sql);
    const bool read = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1;
    const bool none = read && PQgetisnull(result, 0, 0);
    if (read && !none) version = std::atoi(PQgetvalue(result, 0, 0));
    const std::string why = read ? "" : Trimmed(PQresultErrorMessage(result));
    PQclear(result);
    if (!read) {
      return Result<>::SystemFailureSaying("the central database " + masked +
                                           ": its schema's version cannot be read: " + why);
    }
    if (!none) break;
  }
  return std::max(version, 0);
}

Result<std::unique_ptr<CentralStore>> CentralStore::Connect(const std::string& connection,
                                                            int timeoutSeconds, GiveUp giveUp,
                                                            void* context) {
  Result<pg_conn*> pg =
      ConnectCentral(connection, "halvorn-terminal", timeoutSeconds, giveUp, context);
  if (!pg) return pg.Failure();
  // Statements are sent without blocking, so a server that stops
  // answering holds nothing up past the caller's time.
  PQsetnonblocking(*pg, 1);
  return std::unique_ptr<CentralStore>(new CentralStore(*pg, MaskedConnection(connection)));
}

Result<> CentralStore::Failure(const std::string& what) const {
  return Result<>::SystemFailureSaying("the central database " + masked_ + ": " + what + ": " +
                                       Trimmed(PQerrorMessage(connection_)));
}

Result<> CentralStore::Execute(const std::string& sql, const std::string& what) {
  PGresult* result = PQexec(connection_, sql.c_str());
  const ExecStatusType status = PQresultStatus(result);
  PQclear(result);
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return {};
  return Failure(what);
}

Result<int> CentralStore::SchemaVersion() {
  return CentralSchemaVersion(connection_, masked_);
}

Result<int> CentralStore::Migrate() {
  // One transaction, and one station or tool at a time: two that start
  // together do not both create the tables.
  if (Result<> begun = Execute("BEGIN; SELECT pg_advisory_xact_lock(7415200601)",
                               "cannot start the schema's transaction");
      !begun) {
    return begun;
  }
  const auto fail = [this](const Result<>& failure) -> Result<int> {
    Execute("ROLLBACK", "cannot roll back");
    return failure;
  };
  const Result<int> found = SchemaVersion();
  if (!found) return fail(found.Failure());
  if (*found > kCentralSchemaVersion) {
    return fail(Result<>::SystemFailureSaying(
        "the central database " + masked_ + " has schema version " + std::to_string(*found) +
        ", newer than this program's " + std::to_string(kCentralSchemaVersion) +
        "; nothing was changed"));
  }
  for (int version = *found; version < kCentralSchemaVersion; ++version) {
    const Result<> step = Execute(
        kMigrations[version], "cannot bring the schema to version " + std::to_string(version + 1));
    if (!step) return fail(step);
  }
  // This month's exchanges and the next two months' have their partitions
  // before anything is sent; later months are made as they come.
  const std::string version = std::to_string(kCentralSchemaVersion);
  if (Result<> done = Execute("UPDATE halvorn_schema SET version = " + version +
                                  "; SELECT halvorn_exchange_month(now() + n * interval "
                                  "'1 month') FROM generate_series(0, 2) AS n; COMMIT",
                              "cannot record the schema's version");
      !done) {
    return fail(done);
  }
  return *found;
}

Result<> CentralStore::EnsureExchangeMonth(const std::string& utcTime) {
  const char* const values[] = {utcTime.c_str()};
  PGresult* result = PQexecParams(connection_, "SELECT halvorn_exchange_month($1::timestamptz)", 1,
                                  nullptr, values, nullptr, nullptr, 0);
  const bool ok = PQresultStatus(result) == PGRES_TUPLES_OK;
  PQclear(result);
  if (!ok) return Failure("cannot make the exchanges' partition for " + utcTime);
  return {};
}

bool CentralStore::Broken() const {
  return broken_ || PQstatus(connection_) != CONNECTION_OK;
}

CentralStore::Answer CentralStore::Run(const std::string& sql,
                                       const std::vector<const char*>& values,
                                       const std::vector<int>& lengths,
                                       const std::vector<int>& formats, const Limits& limits,
                                       std::string* first) {
  Answer answer;
  if (!PQsendQueryParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                         values.data(), lengths.data(), formats.data(), 0)) {
    broken_ = true;
    answer.message = Trimmed(PQerrorMessage(connection_));
    return answer;
  }
  answer.ok = true;
  const auto until = Clock::now() + std::chrono::seconds(limits.answerSeconds);
  for (;;) {
    const int flushed = PQflush(connection_);
    while (flushed == 0 && !PQisBusy(connection_)) {
      PGresult* result = PQgetResult(connection_);
      if (result == nullptr) return answer;
      const ExecStatusType status = PQresultStatus(result);
      if (first && status == PGRES_TUPLES_OK && PQntuples(result) > 0)
        *first = PQgetvalue(result, 0, 0);
      if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && answer.ok) {
        answer.ok = false;
        const char* state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
        answer.state = state ? state : "";
        answer.message = Trimmed(PQresultErrorMessage(result));
      }
      PQclear(result);
    }
    const short events = static_cast<short>(POLLIN | (flushed == 1 ? POLLOUT : 0));
    if (flushed < 0 || !WaitFor(connection_, events, until, limits.giveUp, limits.context) ||
        !PQconsumeInput(connection_)) {
      broken_ = true;
      const bool timedOut = flushed >= 0 && PQstatus(connection_) == CONNECTION_OK;
      return {false, "",
              timedOut ? "no answer within " + std::to_string(limits.answerSeconds) + " s"
                       : Trimmed(PQerrorMessage(connection_))};
    }
  }
}

CentralStore::Answer CentralStore::Insert(const OutboxTable& table, std::size_t first,
                                          std::size_t count, const Limits& limits) {
  std::string sql = table.insert + " VALUES ";
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (std::size_t row = first; row < first + count; ++row) {
    sql += row == first ? "(" : ", (";
    const std::vector<OutboxValue>& cells = table.rows[row].values;
    for (std::size_t column = 0; column < cells.size(); ++column) {
      // Every value goes as text of its own length (NUL bytes included)
      // and the server reads it into its column's type.
      values.push_back(cells[column] ? cells[column]->data() : nullptr);
      lengths.push_back(cells[column] ? static_cast<int>(cells[column]->size()) : 0);
      sql += (column ? ", $" : "$") + std::to_string(values.size()) + CastOf(table.casts[column]);
    }
    sql += ")";
  }
  sql += " ON CONFLICT DO NOTHING";
  return Run(sql, values, lengths, std::vector<int>(values.size(), 1), limits);
}

Result<> CentralStore::Send(const OutboxBatch& batch, std::vector<Outbox::Refusal>& refused,
                            int answerSeconds, GiveUp giveUp, void* context) {
  const Limits limits{answerSeconds, giveUp, context};
  const auto failed = [this](const Answer& answer) {
    return Result<>::SystemFailureSaying("the central database " + masked_ +
                                         " did not take the records: " + answer.message);
  };
  // The exchanges' months have their partitions before the transaction.
  for (const OutboxTable& table : batch.tables) {
    for (std::size_t row = 0; table.kind == "exchange" && row < table.rows.size(); ++row) {
      const OutboxValue& at = table.rows[row].values.back();
      if (!at || at->size() < 7 || months_.count(at->substr(0, 7)) != 0) continue;
      const Answer made = Run("SELECT halvorn_exchange_month($1::text::timestamptz)", {at->data()},
                              {static_cast<int>(at->size())}, {1}, limits);
      if (made.ok) months_.insert(at->substr(0, 7));
      if (!made.ok && !RefusesTheRow(made.state)) return failed(made);
    }
  }
  Answer answer = Run("BEGIN", {}, {}, {}, limits);
  for (const OutboxTable& table : batch.tables) {
    const std::size_t perStatement = std::max<std::size_t>(1, 30000 / table.casts.size());
    for (std::size_t first = 0; answer.ok && first < table.rows.size(); first += perStatement) {
      answer = Insert(table, first, std::min(perStatement, table.rows.size() - first), limits);
    }
  }
  if (answer.ok) answer = Run("COMMIT", {}, {}, {}, limits);
  if (answer.ok) return {};
  if (!Broken()) Run("ROLLBACK", {}, {}, {}, limits);
  if (!Broken() && RefusesTheRow(answer.state)) return SendOneByOne(batch, refused, limits);
  return failed(answer);
}

Result<> CentralStore::SendOneByOne(const OutboxBatch& batch, std::vector<Outbox::Refusal>& refused,
                                    const Limits& limits) {
  const auto run = [&](const char* sql) { return Run(sql, {}, {}, {}, limits); };
  Answer answer = run("BEGIN");
  for (const OutboxTable& table : batch.tables) {
    for (std::size_t row = 0; answer.ok && row < table.rows.size(); ++row) {
      answer = run("SAVEPOINT one_row");
      const Answer added = answer.ok ? Insert(table, row, 1, limits) : answer;
      if (!added.ok && !Broken() && RefusesTheRow(added.state)) {
        refused.push_back({table.kind, table.rows[row].id, added.message});
        answer = run("ROLLBACK TO SAVEPOINT one_row");
      } else {
        answer = added.ok ? run("RELEASE SAVEPOINT one_row") : added;
      }
    }
  }
  if (answer.ok) answer = run("COMMIT");
  if (answer.ok) return {};
  refused.clear();
  if (!Broken()) run("ROLLBACK");
  return Result<>::SystemFailureSaying("the central database " + masked_ +
                                       " did not take the records: " + answer.message);
}

Result<std::string> CentralStore::Backend(int answerSeconds) {
  const Limits limits{answerSeconds, nullptr, nullptr};
  std::string backend;
  const Answer answer =
      Run("SELECT pg_backend_pid()::text || ' ' || backend_start::text FROM "
          "pg_stat_activity WHERE pid = pg_backend_pid()",
          {}, {}, {}, limits, &backend);
  if (!answer.ok)
    return Result<>::SystemFailureSaying("the central database " + masked_ + ": " + answer.message);
  return backend;
}

Result<> CentralStore::EndBackend(const std::string& backend, int answerSeconds) {
  const Limits limits{answerSeconds, nullptr, nullptr};
  const std::size_t blank = backend.find(' ');
  const std::string pid = backend.substr(0, blank), start = backend.substr(blank + 1);
  const Answer answer =
      Run("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = $1::text::int "
          "AND backend_start = $2::text::timestamptz",
          {pid.c_str(), start.c_str()},
          {static_cast<int>(pid.size()), static_cast<int>(start.size())}, {1, 1}, limits);
  if (!answer.ok)
    return Result<>::SystemFailureSaying("the central database " + masked_ + ": " + answer.message);
  return {};
}

Result<> CentralStore::ReportBacklog(const std::string& station, const Backlog& backlog,
                                     int answerSeconds) {
  std::vector<std::string> texts{station};
  for (const std::int64_t n :
       {backlog.units, backlog.runs, backlog.exchanges, backlog.others, backlog.refused})
    texts.push_back(std::to_string(n));
  std::vector<const char*> values;
  std::vector<int> lengths;
  for (const std::string& text : texts) {
    values.push_back(text.data());
    lengths.push_back(static_cast<int>(text.size()));
  }
  const Answer answer =
      Run("INSERT INTO forward_report (station, units, runs, exchanges, others, refused) VALUES "
          "($1::text, $2::text::bigint, $3::text::bigint, $4::text::bigint, $5::text::bigint, "
          "$6::text::bigint)",
          values, lengths, std::vector<int>(values.size(), 1), {answerSeconds, nullptr, nullptr});
  if (answer.ok) return {};
  return Result<>::SystemFailureSaying("the central database " + masked_ +
                                       " did not take the station's backlog: " + answer.message);
}

}  // namespace records
