// Signature version 4 against the published example requests of the S3
// documentation, and signed PUTs through the real HTTP client to the stand-in
// store, which recomputes the signature from what it received.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/Zlib.h"
#include "platform/crypto/Digest.h"
#include "platform/net/AwsSigning.h"
#include "platform/net/CurlHttpClient.h"
#include "platform/net/S3Store.h"
#include "platform/net/support/S3StandInStore.h"
#include "support/TempDir.h"

namespace {

using orvtest::S3StandInStore;

// The example key pair of the documentation (not a real account).
const net::AwsCredentials kExampleKeys{"AKIAIOSFODNN7EXAMPLE",
                                       "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"};
const std::string kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(AwsSigningTest, PublishedExampleRequestsGiveTheirSignatures) {
  const std::string putBody = "Welcome to Amazon S3.";
  const std::string putHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
  ASSERT_EQ(crypto::toHex(crypto::sha256(putBody)), putHash);
  const std::string host = "examplebucket.s3.amazonaws.com";
  struct Case {
    const char* name;
    net::AwsV4Request request;
    const char* canonicalRequestHash;
    const char* signature;
  };
  const std::vector<Case> cases = {
      {"GET Object",
       {"GET",
        "/test.txt",
        "",
        {{"Host", host},
         {"Range", "bytes=0-9"},
         {"x-amz-content-sha256", kEmptyHash},
         {"x-amz-date", "20130524T000000Z"}},
        kEmptyHash},
       "7344ae5b7ee6c3e7e6b0fe0640412a37625d1fbfff95c48bbb2dc43964946972",
       "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41"},
      {"PUT Object (header order and case as sent, '$' in the key)",
       {"PUT",
        "/" + net::awsUriEncode("test$file.text", true),
        "",
        {{"x-amz-storage-class", "REDUCED_REDUNDANCY"},
         {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
         {"Host", host},
         {"x-amz-date", "20130524T000000Z"},
         {"x-amz-content-sha256", putHash}},
        putHash},
       "9e0e90d9c76de8fa5b200d8c849cd5b8dc7a3be3951ddb7f6a76b4158342019d",
       "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"},
      {"GET Bucket Lifecycle",
       {"GET",
        "/",
        "lifecycle=",
        {{"Host", host}, {"x-amz-content-sha256", kEmptyHash}, {"x-amz-date", "20130524T000000Z"}},
        kEmptyHash},
       "9766c798316ff2757b517bc739a67f6213b4ab36dd5da2f94eaebf79c77395ca",
       "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543"},
      {"GET Bucket (list objects)",
       {"GET",
        "",
        "max-keys=2&prefix=J",
        {{"Host", host}, {"x-amz-content-sha256", kEmptyHash}, {"x-amz-date", "20130524T000000Z"}},
        kEmptyHash},
       "df57d21db20da04d7fa30298dd4488ba3a2b47ca3a489c74750e0f1e7df1b9b7",
       "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto signed_ =
        net::signAwsV4(c.request, kExampleKeys, "us-east-1", "s3", "20130524T000000Z");
    EXPECT_EQ(crypto::toHex(crypto::sha256(signed_.canonicalRequest)), c.canonicalRequestHash)
        << signed_.canonicalRequest;
    EXPECT_EQ(signed_.signature, c.signature);
    EXPECT_EQ(signed_.authorization.rfind("AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/"
                                          "20130524/us-east-1/s3/aws4_request, SignedHeaders=",
                                          0),
              0u)
        << signed_.authorization;
    EXPECT_NE(signed_.authorization.find(", Signature=" + std::string(c.signature)),
              std::string::npos);
  }
  EXPECT_EQ(net::awsAmzDate(1369353600), "20130524T000000Z");
  EXPECT_EQ(net::awsUriEncode("12/hub-1700000000.sqlite", true), "12/hub-1700000000.sqlite");
  EXPECT_EQ(net::awsUriEncode("a b/ü~", false), "a%20b%2F%C3%BC~");
}

class S3StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(store.isRunning()); }

  net::S3Store target(net::AwsCredentials keys = kExampleKeys) const {
    return {store.endpoint(), "eu-west-1", "orvanesupport", std::move(keys)};
  }

  static constexpr std::int64_t kNow = 1700000000;
  S3StandInStore store{kExampleKeys, "eu-west-1"};
  net::CurlHttpClient client;
  orvtest::TempDir dir;
};

TEST_F(S3StoreTest, ACompressedFileIsStoredAsTheGzipBytesThatWereSigned) {
  std::string contents;
  for (int i = 0; i < 20000; ++i) contents += "row " + std::to_string(i) + "\n";
  const std::string path = dir.file("hub-copy.sqlite");
  ASSERT_TRUE(base::files::writeFileAtomically(path, contents));

  const base::Status put =
      net::putFileToS3(client, target(), "12/hub-1700000000.sqlite", path, true, kNow);
  ASSERT_TRUE(put.ok()) << put.error();

  const auto requests = store.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& request = requests[0];
  EXPECT_EQ(request.method, "PUT");
  EXPECT_EQ(request.target, "/orvanesupport/12/hub-1700000000.sqlite");
  EXPECT_EQ(request.status, 200);
  EXPECT_EQ(request.header("content-encoding"), "gzip");
  EXPECT_EQ(request.header("x-amz-date"), "20231114T221320Z");
  const auto authorization = request.header("authorization").value_or("");
  EXPECT_NE(authorization.find("Credential=AKIAIOSFODNN7EXAMPLE/20231114/eu-west-1/s3/"
                               "aws4_request, SignedHeaders=content-encoding;content-type;host;"
                               "x-amz-content-sha256;x-amz-date, Signature="),
            std::string::npos)
      << authorization;
  EXPECT_EQ(authorization.find(kExampleKeys.secretAccessKey), std::string::npos);

  const auto object = store.object("/orvanesupport/12/hub-1700000000.sqlite");
  ASSERT_TRUE(object);
  EXPECT_LT(object->size(), contents.size() / 4) << "the body went compressed";
  EXPECT_EQ(base::zlib::inflate(*object, contents.size() + 1), contents);

  // Without compression the object is the file's bytes.
  ASSERT_TRUE(net::putFileToS3(client, target(), "plain", path, false, kNow).ok());
  EXPECT_EQ(store.object("/orvanesupport/plain"), contents);
  EXPECT_FALSE(store.requests().back().header("content-encoding"));
}

TEST_F(S3StoreTest, AChangedByteOrAnotherKeyIsRefusedAndNothingIsStored) {
  struct Case {
    const char* name;
    std::function<void(net::HttpRequest&)> change;
    net::AwsCredentials keys;
    const char* code;
  };
  auto header = [](net::HttpRequest& request, const std::string& name) -> std::string& {
    for (auto& [key, value] : request.headers) {
      if (key == name) return value;
    }
    ADD_FAILURE() << "no header " << name;
    return request.url;
  };
  const std::vector<Case> cases = {
      {"body byte", [](net::HttpRequest& r) { r.body[r.body.size() / 2] ^= 0x01; }, kExampleKeys,
       "XAmzContentSHA256Mismatch"},
      {"key byte", [](net::HttpRequest& r) { r.url.back() = 'X'; }, kExampleKeys,
       "SignatureDoesNotMatch"},
      {"date byte", [&](net::HttpRequest& r) { header(r, "x-amz-date")[14] = '1'; }, kExampleKeys,
       "SignatureDoesNotMatch"},
      {"content type", [&](net::HttpRequest& r) { header(r, "Content-Type") = "text/plain"; },
       kExampleKeys, "SignatureDoesNotMatch"},
      {"signature digit",
       [&](net::HttpRequest& r) {
         std::string& value = header(r, "Authorization");
         value.back() = value.back() == '0' ? '1' : '0';
       },
       kExampleKeys, "SignatureDoesNotMatch"},
      {"another secret",
       [](net::HttpRequest&) {},
       {kExampleKeys.accessKeyId, "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEZ"},
       "SignatureDoesNotMatch"},
      {"another key id",
       [](net::HttpRequest&) {},
       {"AKIAIOSFODNN7EXAMPLF", kExampleKeys.secretAccessKey},
       "InvalidAccessKeyId"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto request = net::makeS3PutRequest(target(c.keys), "7/hub-1700000000.sqlite",
                                         std::string(4096, 'd'), true, kNow, 10.0);
    ASSERT_TRUE(request) << request.error();
    c.change(*request);
    const base::Status put = net::sendS3Request(client, *request);
    EXPECT_FALSE(put.ok());
    EXPECT_NE(put.error().find(
                  std::string("the store refused the object: HTTP ") +
                  (std::string(c.code) == "XAmzContentSHA256Mismatch" ? "400 " : "403 ") + c.code),
              std::string::npos)
        << put.error();
    EXPECT_EQ(store.requests().back().errorCode, c.code);
  }
  EXPECT_TRUE(store.objects().empty());

  // The same request unchanged is taken.
  auto request = net::makeS3PutRequest(target(), "7/hub-1700000000.sqlite", std::string(4096, 'd'),
                                       true, kNow, 10.0);
  ASSERT_TRUE(request);
  EXPECT_TRUE(net::sendS3Request(client, *request).ok());
  EXPECT_EQ(store.objects().size(), 1u);
}

TEST_F(S3StoreTest, AFailingOrUnreachableStoreIsAFailure) {
  const std::string path = dir.file("file");
  ASSERT_TRUE(base::files::writeFileAtomically(path, "contents"));

  store.failNext(S3StandInStore::Fault::InternalError);
  const base::Status refused = net::putFileToS3(client, target(), "k", path, true, kNow);
  EXPECT_EQ(refused.error(), "the store refused the object: HTTP 500 InternalError");

  store.failNext(S3StandInStore::Fault::Drop);
  const base::Status dropped = net::putFileToS3(client, target(), "k", path, true, kNow, 5.0);
  EXPECT_EQ(dropped.error().rfind("the object did not reach the store: ", 0), 0u)
      << dropped.error();
  EXPECT_TRUE(store.objects().empty());
  EXPECT_EQ(store.requests().size(), 2u);

  struct Bad {
    net::S3Store store;
    std::string key;
    std::string file;
    const char* error;
  };
  const std::vector<Bad> bad = {
      {{"ftp://127.0.0.1", "us-east-1", "b", kExampleKeys},
       "k",
       path,
       "the store's endpoint \"ftp://127.0.0.1\" is not an http or https address of a host"},
      {{store.endpoint() + "/prefix", "us-east-1", "b", kExampleKeys}, "k", path, nullptr},
      {{"https://user@store.example.org", "us-east-1", "b", kExampleKeys}, "k", path, nullptr},
      {{store.endpoint(), "us-east-1", "", kExampleKeys},
       "k",
       path,
       "an object needs a bucket and a key"},
      {target(), "", path, "an object needs a bucket and a key"},
      {target(), "k", dir.file("missing"), nullptr},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.store.endpoint + " " + b.key + " " + b.file);
    const base::Status put = net::putFileToS3(client, b.store, b.key, b.file, true, kNow);
    EXPECT_FALSE(put.ok());
    if (b.error) {
      EXPECT_EQ(put.error(), b.error);
    }
  }
  EXPECT_EQ(store.requests().size(), 2u) << "nothing is sent for a bad endpoint, bucket or file";
}

}  // namespace
