// FTP uploads of exported pages and pictures, with libcurl.
//
// An upload sends a list of local files into a remote folder, making the
// remote sub-folders it needs. Each file goes up under a temporary name and
// is renamed to its own name once it is complete, so a dropped connection
// never leaves a partial file under a name a browser asks for; the page
// itself goes last, after the files it shows. FTP over TLS is used when the
// server offers it; plain FTP only when the account says so. The password
// never appears in a message.
//
// The upload service of the program ("Morvenhall") is an account like any
// other: its host, user name, password and public address are settings.
//
// `TUploadJob` runs an upload on a thread of its own, so that the window
// showing its progress keeps responding; Cancel stops it between two
// blocks of data.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace veltra {

// An FTP account. `Host` may carry a port ("ftp.example.org:2121").
struct TFtpAccount {
  std::string Host, User, Password;
  bool PlainFtp = false;  // true: never ask for TLS
};

// The TLS policy as libcurl's CURLOPT_USE_SSL value: CURLUSESSL_TRY (TLS
// when the server offers it), or CURLUSESSL_NONE for a plain account.
long FtpTlsOption(const TFtpAccount& account);

// One file to send: its local path and its path below the remote folder
// ("game.htm", "game.files/1.gif").
struct TUploadFile {
  std::string Local, Remote;
};

struct TUploadProgress {
  int filesDone = 0, files = 0;
  uint64_t bytesDone = 0, bytes = 0;
};
// Called as data goes out; false cancels the upload.
using TUploadProgressFn = std::function<bool(const TUploadProgress&)>;

struct TUploadResult {
  bool ok = false;
  bool cancelled = false;
  int filesSent = 0;
  std::string error;  // a clear message naming the server or the file
};

// Sends the files into `remoteFolder` (relative to the account's home;
// empty for the home itself), in list order.
TUploadResult UploadFiles(const TFtpAccount& account, const std::string& remoteFolder,
                          const std::vector<TUploadFile>& files, const TUploadProgressFn& progress = nullptr);

// The files of an HTML export for the upload: every file of P.files whose
// name does not start with "." (as N.files/<name>), the square pictures of
// the player in the folder "pics" beside the page when `withPlayerPictures`,
// and the page N.htm last. `folder` is the local folder of the page.
std::vector<TUploadFile> HtmlUploadFiles(const std::string& folder, const std::string& pageName,
                                         bool withPlayerPictures);

// A new private folder for an export to upload: "VEL" and random letters
// inside $TEMP (else /tmp), made with mkdtemp. Empty when it cannot be made.
std::string MakeUploadFolder();
// Removes a folder made by MakeUploadFolder with its content.
void RemoveUploadFolder(const std::string& folder);

// Ten characters drawn from "0123456789abcdefghijklmnopqrstuvwxyz": the
// name of a file sent to the upload service.
std::string RandomServiceName();

// An upload on a thread of its own.
class TUploadJob {
 public:
  TUploadJob(TFtpAccount account, std::string remoteFolder, std::vector<TUploadFile> files);
  ~TUploadJob();  // cancels and waits
  TUploadJob(const TUploadJob&) = delete;
  TUploadJob& operator=(const TUploadJob&) = delete;

  void Start();
  void Cancel() { cancel_ = true; }
  bool Done() const { return done_; }
  // Waits for the end; the result.
  TUploadResult Wait();
  TUploadProgress Progress() const;

 private:
  TFtpAccount account_;
  std::string remoteFolder_;
  std::vector<TUploadFile> files_;
  std::thread thread_;
  std::atomic<bool> cancel_{false}, done_{false};
  mutable std::mutex lock_;
  TUploadProgress progress_;
  TUploadResult result_;
};

}  // namespace veltra
