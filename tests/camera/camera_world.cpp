/*
 * Implements the CameraWorld fixture that builds the simulated world for each camera test. SetUp
 * enters a namespace when asked and points the program's data and program folders at the scratch
 * folder and the build's directory. startWorld starts the rendezvous server, then the cloud aimed
 * at it, installs the cloud's CA, and signs a client in behind the FakeShell window; startCamera
 * and addCamera then add simulated cameras and camera objects. TearDown undoes this in reverse:
 * camera objects first, then window and client, then the link library, then the child processes.
 */
#include "camera_world.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkReply>
#include <QThread>

#include <cstdlib>

#include "../cloud/request_log_reader.h"
#include "Tessan.h"
#include "fresh_netns.h"
#include "http_command/cloud_client.h"
#include "http_command/cloud_config.h"
#include "http_command/device_container.h"
#include "http_command/fetch_infos.h"
#include "http_command/http_request.h"
#include "http_command/request_context.h"
#include "netns_test.h"
#include "test_artifacts.h"

namespace {
// Qt's own event dispatcher instead of GLib's, whose eventfd wake-ups across
// Qt's own threads ThreadSanitizer cannot see into. Set before main() makes
// the application.
const int kNoGlib = setenv("QT_NO_GLIB", "1", 1);
}  // namespace

void CameraWorld::SetUp() {
  REQUIRE_PRIVATE_NETNS();
  // The protocol's ports are fixed: a namespace of this test's own (unless
  // the whole program has one, entered before its X server started).
  if (enterOwnNamespace_) {
    // An empty text means the namespace was entered; anything else is the reason it was not.
    const std::string ns = testsupport::enterFreshNetworkNamespace();
    ASSERT_TRUE(ns.empty()) << ns;
  }
  ASSERT_TRUE(data_.isValid());
  qputenv("CAMVIEWER_DATA_DIR", data_.path().toUtf8());
  qputenv("CAMVIEWER_PROGRAM_DIR", QByteArray(CAMVIEWER_TEST_PROGRAM_DIR));
  request_context::set({QStringLiteral("en-US"), 60, QStringLiteral("host1")});
}

void CameraWorld::TearDown() {
  // Each camera leaves the window's list before it is deleted, so the window never holds a deleted
  // camera while the rest is torn down.
  for (oneWindowDevice* c : cameras_) {
    if (window_) window_->cameras.removeAll(c);
    delete c;
  }
  cameras_.clear();
  window_.reset();
  client_.reset();
  // Runs only after every camera object is gone, and before the simulated cameras and servers
  // stop.
  APP_uninit();  // no thread of the link outlives the test
  simCameras_.clear();
  rendezvous_.stop();
  cloud_.stop();
  qunsetenv("CAMVIEWER_DATA_DIR");
  qunsetenv("CAMVIEWER_PROGRAM_DIR");
  qunsetenv(cloud_config::kUrlVariable);
}

void CameraWorld::startWorld(const QStringList& cloudArgs) {
  std::string error;
  ASSERT_TRUE(rendezvous_.start(RENDEZVOUS_PROGRAM, {"--lifetime", "300"}, &error)) << error;
  ASSERT_TRUE(rendezvous_.waitFor("ready", 60000)) << "the rendezvous server did not start";
  QString why;
  ASSERT_TRUE(cloud_.start(QStringList{"--rendezvous", "127.0.0.1"} + cloudArgs, &why))
      << why.toStdString();
  ASSERT_TRUE(cloud_config::installCaFile(cloud_.caFile(), &why)) << why.toStdString();
  qputenv(cloud_config::kUrlVariable, cloud_.entryUrl().toUtf8());

  client_ = std::make_unique<ClientHarness>(cloud_.entryUrl(),
                                            [] { return std::make_unique<QNetworkAccessManager>(); });
  window_ = std::make_unique<testsupport::FakeShell>();
  window_->folders.userFolder = userFolder();
  window_->cloud = &client_->client;
  QObject::connect(&client_->client, &CloudClient::deviceContainerReady, &client_->client,
                   [this](Device* d) { window_->records = d; });
  ASSERT_TRUE(client_->signIn(QStringLiteral("user@example.com"), QStringLiteral("secret123"), 30000))
      << "no sign-in";
  ASSERT_TRUE(client_->loadDevices(30000)) << "no device configuration";
  ASSERT_TRUE(window_->records);
}

void CameraWorld::startCamera(const std::string& id, const std::string& key,
                              const std::vector<std::string>& extra) {
  auto camera = std::make_unique<testworld::ChildProcess>();
  std::vector<std::string> args = {"--id", id, "--key", key, "--servers", "127.0.0.1",
                                   "--lifetime", "240", "--work-dir", testsupport::cameraClipCache()};
  args.insert(args.end(), extra.begin(), extra.end());
  std::string error;
  ASSERT_TRUE(camera->start(SIM_CAMERA_PROGRAM, args, &error)) << error;
  // Waits up to three minutes for the simulated camera to print "listening 1".
  ASSERT_TRUE(camera->waitFor("listening 1", 180000, nullptr, true)) << id << " did not start";
  simCameras_.push_back(std::move(camera));
}

oneWindowDevice* CameraWorld::addCamera(const QString& id) {
  QString alias = id;
  // With no matching device the alias stays the id, e.g. "CAM0099"; with several matches the last
  // one wins.
  for (const Con_device* c : *window_->records->devlist->conDevices) {
    if (c->deviceId == id) alias = c->aliasName;
  }
  auto* camera = new oneWindowDevice(id, alias, 1);
  window_->cameras.append(camera);
  cameras_.push_back(camera);
  return camera;
}

bool CameraWorld::waitForRecords(const QString& id, int count, int limitMs) {
  return waitUntil(
      [&] {
        int n = 0;
        if (window_->records) {
          // Counts every record of `id`, so a count of 2 waits for a second answer of the same
          // camera.
          for (const FetchInfos* f : window_->records->fetchInfosList) n += f->deviceId == id;
        }
        return n >= count;
      },
      limitMs);
}

QJsonArray CameraWorld::cloudLog() const { return readRequestLog(cloud_.logFile()); }

QList<QJsonObject> CameraWorld::logged(const QString& pathSuffix) const {
  QList<QJsonObject> out;
  for (const QJsonValue& v : cloudLog()) {
    // A suffix match: "/v1/fetch-infos" also finds "/gw/1/v1/fetch-infos".
    if (v.toObject()["path"].toString().endsWith(pathSuffix)) out << v.toObject();
  }
  return out;
}

QByteArray CameraWorld::fetch(const QString& url) {
  QNetworkAccessManager m;
  QNetworkRequest request{QUrl(url)};
  request.setSslConfiguration(HTTP_sslConfiguration());
  QNetworkReply* reply = m.get(request);
  waitUntil([&] { return reply->isFinished(); }, 60000);
  // The body is read before the reply is deleted; the manager goes with the function's scope.
  const QByteArray body = reply->readAll();
  delete reply;
  return body;
}
