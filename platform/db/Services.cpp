// Backup and restore through Firebird's services API.
#include <cctype>
#include <chrono>
#include <thread>

#include "platform/db/IBServices.h"
#include "platform/db/Internal.h"

namespace qv::db {
namespace {

using detail::Status;
using detail::Xpb;

Firebird::IService* AttachService(const ServiceConnection& conn) {
  const std::string name = conn.server.empty() ? "service_mgr" : conn.server + ":service_mgr";
  Status st;
  Xpb spb(Firebird::IXpbBuilder::SPB_ATTACH);
  if (!conn.user.empty()) spb.Str(isc_spb_user_name, conn.user);
  if (!conn.password.empty()) spb.Str(isc_spb_password, conn.password);
  return detail::Provider()->attachServiceManager(&st, name.c_str(), spb.Length(), spb.Buffer());
}

// Starts the service action and reads its output to the end; a failure of the
// action comes back from the query once the output is read.
void Run(const ServiceConnection& conn, Xpb& start, const ServiceOutput& output) {
  Firebird::IService* svc = AttachService(conn);
  try {
    Status st;
    svc->start(&st, start.Length(), start.Buffer());
    const unsigned char items[] = {isc_info_svc_line};
    std::vector<unsigned char> buf(16384);
    for (bool more = true; more;) {
      svc->query(&st, 0, nullptr, sizeof items, items, static_cast<unsigned>(buf.size()),
                 buf.data());
      const unsigned char* p = buf.data();
      const unsigned char* end = buf.data() + buf.size();
      more = false;
      bool pronto = false;  // the service runs on with no line ready yet
      while (p < end && *p != isc_info_end) {
        const unsigned char item = *p++;
        if (item == isc_info_truncated) {
          more = true;
          break;
        }
        if (item == isc_info_data_not_ready) {
          more = pronto = true;
          break;
        }
        if (item != isc_info_svc_line || end - p < 2) break;
        const unsigned len = static_cast<unsigned>(isc_portable_integer(p, 2));
        p += 2;
        if (end - p < static_cast<long>(len)) break;
        // An empty line is the end of the output only when nothing after it
        // says the service has more to come.
        if (len == 0) continue;
        if (output) output(std::string(reinterpret_cast<const char*>(p), len));
        p += len;
        more = true;
      }
      // A loaded machine may start the service's work after the first
      // question: the call returns once the service has ended, never before.
      if (pronto) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    svc->detach(&st);
  } catch (...) {
    svc->release();
    throw;
  }
}

ServiceOutput Into(std::vector<std::string>* log) {
  if (!log) return {};
  return [log](const std::string& line) { log->push_back(line); };
}

}  // namespace

void BackupDatabase(const ServiceConnection& conn, const std::string& databasePath,
                    const std::string& backupFile, std::vector<std::string>* log) {
  BackupDatabase(conn, databasePath, backupFile, Into(log));
}

void RestoreDatabase(const ServiceConnection& conn, const std::string& backupFile,
                     const std::string& databasePath, bool replace, std::vector<std::string>* log) {
  RestoreDatabase(conn, backupFile, databasePath, replace, Into(log));
}

void BackupDatabase(const ServiceConnection& conn, const std::string& databasePath,
                    const std::string& backupFile, const ServiceOutput& log) {
  Xpb spb(Firebird::IXpbBuilder::SPB_START);
  spb.Tag(isc_action_svc_backup);
  spb.Str(isc_spb_dbname, databasePath);
  spb.Str(isc_spb_bkp_file, backupFile);
  spb.Tag(isc_spb_verbose);
  Run(conn, spb, log);
}

void RestoreDatabase(const ServiceConnection& conn, const std::string& backupFile,
                     const std::string& databasePath, bool replace, const ServiceOutput& log) {
  Xpb spb(Firebird::IXpbBuilder::SPB_START);
  spb.Tag(isc_action_svc_restore);
  spb.Str(isc_spb_bkp_file, backupFile);
  spb.Str(isc_spb_dbname, databasePath);
  spb.Int(isc_spb_options, replace ? isc_spb_res_replace : isc_spb_res_create);
  spb.Tag(isc_spb_verbose);
  Run(conn, spb, log);
}

void SplitConnectionString(const std::string& connection, std::string& server,
                           std::string& path) {
  server.clear();
  path = connection;
  size_t colon;
  if (!connection.empty() && connection[0] == '[') {  // [IPv6 address] or [address]/port
    const size_t close = connection.find(']');
    if (close == std::string::npos) return;
    colon = connection.find(':', close);
  } else {
    colon = connection.find(':');
  }
  if (colon == std::string::npos || colon == 0) return;
  // A single letter before the colon is a Windows drive ("C:\Datos\..."), a
  // local path; anything longer names the server.
  if (colon == 1 && std::isalpha(static_cast<unsigned char>(connection[0]))) return;
  server = connection.substr(0, colon);
  path = connection.substr(colon + 1);
}

}  // namespace qv::db
