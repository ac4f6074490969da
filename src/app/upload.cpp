#include "app/upload.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>

#include "app/files.h"

namespace veltra {

namespace {

void initCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A path below the account's home as a URL path: every component escaped;
// an absolute folder keeps its leading "/" as %2F.
std::string urlPath(CURL* c, const std::string& path) {
  std::string out;
  if (!path.empty() && path[0] == '/') out = "%2F";
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      char* part = curl_easy_escape(c, path.data() + start, static_cast<int>(end - start));
      if (!out.empty() && out != "%2F") out += '/';
      out += part ? part : "";
      curl_free(part);
    }
    start = end + 1;
  }
  return out;
}

std::string joinRemote(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

struct TTransfer {
  std::FILE* file = nullptr;
  const TUploadProgressFn* progress = nullptr;
  TUploadProgress state;
  uint64_t fileStart = 0;  // bytes of the earlier files
  bool cancelled = false;
};

size_t readFile(char* buffer, size_t size, size_t count, void* user) {
  auto* t = static_cast<TTransfer*>(user);
  return std::fread(buffer, size, count, t->file);
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t sent) {
  auto* t = static_cast<TTransfer*>(user);
  t->state.bytesDone = t->fileStart + static_cast<uint64_t>(sent);
  if (t->progress && *t->progress && !(*t->progress)(t->state)) {
    t->cancelled = true;
    return 1;
  }
  return 0;
}

std::string hostOf(const TFtpAccount& a) { return a.Host; }

// A message a person understands, naming the server or the file.
std::string failureText(CURLcode code, const TFtpAccount& a, const std::string& remote, const char* detail) {
  switch (code) {
    case CURLE_LOGIN_DENIED:
      return "The FTP server " + hostOf(a) + " refused the user name or the password";
    case CURLE_COULDNT_RESOLVE_HOST:
      return "The FTP server " + hostOf(a) + " is unknown";
    case CURLE_COULDNT_CONNECT:
      return "Cannot connect to the FTP server " + hostOf(a) + " (the connection was refused or timed out)";
    case CURLE_OPERATION_TIMEDOUT:
      return "The FTP server " + hostOf(a) + " stopped answering while " + remote + " was sent";
    case CURLE_USE_SSL_FAILED:
      return "The FTP server " + hostOf(a) + " does not offer FTP over TLS";
    case CURLE_PEER_FAILED_VERIFICATION:
      return "The FTP server " + hostOf(a) + " showed a certificate that cannot be trusted";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return "The connection to the FTP server " + hostOf(a) + " broke while " + remote + " was sent";
    default:
      break;
  }
  std::string text = "The upload of " + remote + " to " + hostOf(a) + " failed: " + curl_easy_strerror(code);
  if (detail && *detail) text += std::string(" (") + detail + ")";
  return text;
}

}  // namespace

long FtpTlsOption(const TFtpAccount& account) {
  return account.PlainFtp ? static_cast<long>(CURLUSESSL_NONE) : static_cast<long>(CURLUSESSL_TRY);
}

TUploadResult UploadFiles(const TFtpAccount& account, const std::string& remoteFolder,
                          const std::vector<TUploadFile>& files, const TUploadProgressFn& progress) {
  TUploadResult result;
  if (account.Host.empty()) {
    result.error = "No FTP server is set";
    return result;
  }
  initCurl();
  CURL* c = curl_easy_init();
  if (!c) {
    result.error = "The FTP client cannot start";
    return result;
  }
  TTransfer t;
  t.progress = &progress;
  t.state.files = static_cast<int>(files.size());
  for (const TUploadFile& f : files) {
    struct stat st;
    if (::stat(f.Local.c_str(), &st) == 0) t.state.bytes += static_cast<uint64_t>(st.st_size);
  }
  char detail[CURL_ERROR_SIZE] = {};
  for (const TUploadFile& f : files) {
    t.file = std::fopen(f.Local.c_str(), "rb");
    if (!t.file) {
      result.error = "Cannot read " + f.Local;
      break;
    }
    struct stat st;
    ::fstat(fileno(t.file), &st);
    // The file goes up as <name>.part and is renamed once it is complete.
    const std::string remote = joinRemote(remoteFolder, f.Remote);
    const size_t slash = remote.find_last_of('/');
    const std::string name = slash == std::string::npos ? remote : remote.substr(slash + 1);
    const std::string part = name + ".part";
    const std::string url = "ftp://" + account.Host + "/" +
                            urlPath(c, slash == std::string::npos ? part : remote.substr(0, slash + 1) + part);
    curl_slist* rename = curl_slist_append(nullptr, ("RNFR " + part).c_str());
    rename = curl_slist_append(rename, ("RNTO " + name).c_str());

    curl_easy_reset(c);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(c, CURLOPT_USERNAME, account.User.c_str());
    curl_easy_setopt(c, CURLOPT_PASSWORD, account.Password.c_str());
    curl_easy_setopt(c, CURLOPT_USE_SSL, FtpTlsOption(account));
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readFile);
    curl_easy_setopt(c, CURLOPT_READDATA, &t);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(st.st_size));
    curl_easy_setopt(c, CURLOPT_FTP_CREATE_MISSING_DIRS, static_cast<long>(CURLFTP_CREATE_DIR_RETRY));
    curl_easy_setopt(c, CURLOPT_POSTQUOTE, rename);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that stops taking data for a minute has dropped the upload.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &t);
    detail[0] = 0;
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    const CURLcode code = curl_easy_perform(c);
    std::fclose(t.file);
    t.file = nullptr;
    curl_slist_free_all(rename);
    if (t.cancelled || code == CURLE_ABORTED_BY_CALLBACK) {
      result.cancelled = true;
      result.error = "The upload was cancelled";
      break;
    }
    if (code != CURLE_OK) {
      result.error = failureText(code, account, remote, detail);
      break;
    }
    ++result.filesSent;
    t.fileStart += static_cast<uint64_t>(st.st_size);
    t.state.filesDone = result.filesSent;
    t.state.bytesDone = t.fileStart;
    if (progress && !progress(t.state)) {
      result.cancelled = true;
      result.error = "The upload was cancelled";
      break;
    }
  }
  curl_easy_cleanup(c);
  result.ok = result.error.empty();
  return result;
}

std::vector<TUploadFile> HtmlUploadFiles(const std::string& folder, const std::string& pageName,
                                         bool withPlayerPictures) {
  std::vector<TUploadFile> files;
  auto addFolder = [&](const std::string& local, const std::string& remote) {
    std::vector<std::string> names = ListFolder(local);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names)
      if (!n.empty() && n[0] != '.' && FileExists(local + "/" + n)) files.push_back({local + "/" + n, remote + "/" + n});
  };
  addFolder(folder + "/" + pageName + ".files", pageName + ".files");
  if (withPlayerPictures) addFolder(folder + "/pics", "pics");
  files.push_back({folder + "/" + pageName + ".htm", pageName + ".htm"});
  return files;
}

std::string MakeUploadFolder() {
  const char* temp = std::getenv("TEMP");
  if (!temp || !*temp) temp = std::getenv("TMPDIR");
  std::string folder = temp && *temp ? temp : "/tmp";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  std::string pattern = folder + "/VELXXXXXX";
  if (!::mkdtemp(pattern.data())) return std::string();
  return pattern;
}

void RemoveUploadFolder(const std::string& folder) {
  if (folder.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
}

std::string RandomServiceName() {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::random_device rd;
  std::uniform_int_distribution<int> pick(0, 35);
  std::string name;
  for (int i = 0; i < 10; ++i) name += kChars[pick(rd)];
  return name;
}

TUploadJob::TUploadJob(TFtpAccount account, std::string remoteFolder, std::vector<TUploadFile> files)
    : account_(std::move(account)), remoteFolder_(std::move(remoteFolder)), files_(std::move(files)) {}

TUploadJob::~TUploadJob() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

void TUploadJob::Start() {
  thread_ = std::thread([this] {
    TUploadResult r = UploadFiles(account_, remoteFolder_, files_, [this](const TUploadProgress& p) {
      std::lock_guard<std::mutex> guard(lock_);
      progress_ = p;
      return !cancel_.load();
    });
    {
      std::lock_guard<std::mutex> guard(lock_);
      result_ = std::move(r);
    }
    done_ = true;
  });
}

TUploadResult TUploadJob::Wait() {
  if (thread_.joinable()) thread_.join();
  std::lock_guard<std::mutex> guard(lock_);
  return result_;
}

TUploadProgress TUploadJob::Progress() const {
  std::lock_guard<std::mutex> guard(lock_);
  return progress_;
}

}  // namespace veltra
