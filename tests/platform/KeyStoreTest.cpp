#include "platform/KeyStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <sys/stat.h>

namespace {

KeyStore::PrivateKey makeKey() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 1024); // small: these tests are about storage
    EVP_PKEY_generate(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    return KeyStore::PrivateKey(key, [](EVP_PKEY* k) { EVP_PKEY_free(k); });
}

mode_t modeOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st.st_mode & 07777;
}

} // namespace

TEST(KeyStoreTest, FileNamesAreReversibleSafeAndDistinct) {
    const QList<QByteArray> tags = {
        "com.vellumark.signing.Ada",
        "com.vellumark.signing.ada",
        "com.vellumark.signing.../../etc/passwd",
        "..",
        ".",
        QByteArray("com.vellumark.signing.a\0b", 25),
        "com.vellumark.signing.a\nb",
        "com.vellumark.signing.%41",
        "com.vellumark.signing.A",
        "com.vellumark.signing.Zoë Ünal 署名",
        "com.vellumark.signing.a/b",
        "com.vellumark.signing.a%2Fb",
    };
    QSet<QString> names;
    for (const QByteArray& tag : tags) {
        const QString name = KeyStore::fileNameForTag(tag);
        EXPECT_FALSE(name.contains('/')) << name.toStdString();
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
        for (QChar c : name)
            EXPECT_TRUE(c.unicode() < 128 &&
                        (c.isLower() || c.isDigit() || QString("._%-").contains(c) ||
                         (c >= 'A' && c <= 'F')))
                << name.toStdString();
        EXPECT_EQ(KeyStore::tagForFileName(name), tag) << name.toStdString();
        names.insert(name);
    }
    EXPECT_EQ(names.size(), tags.size()); // no two tags share a file

    // Names we would never write are not read as tags.
    EXPECT_FALSE(KeyStore::tagForFileName(".new-123"));
    EXPECT_FALSE(KeyStore::tagForFileName("a%2f.pem")); // lower-case escape
    EXPECT_FALSE(KeyStore::tagForFileName("%61.pem"));  // escaped literal
    EXPECT_FALSE(KeyStore::tagForFileName("A.pem"));    // upper case is always escaped
    EXPECT_FALSE(KeyStore::tagForFileName("a%4.pem"));
    EXPECT_FALSE(KeyStore::tagForFileName(".pem"));
    QTemporaryDir root;
    EXPECT_EQ(KeyStore(root.path() + "/keys").storePrivateKey("", makeKey()),
              KeyStore::StoreResult::Failed);
}

TEST(KeyStoreTest, StoresPrivatelyAndFindsByTag) {
    QTemporaryDir root;
    const QString folder = root.path() + "/data/keys";
    KeyStore store(folder);
    const QByteArray tag = "com.vellumark.signing.../../escape\nme";
    EXPECT_EQ(store.findPrivateKey(tag), nullptr);

    const auto key = makeKey();
    QString error;
    ASSERT_EQ(store.storePrivateKey(tag, key, &error), KeyStore::StoreResult::Stored)
        << error.toStdString();

    EXPECT_EQ(modeOf(folder), 0700u);
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(files.size(), 1); // no temporary file left behind
    EXPECT_EQ(files.first(), KeyStore::fileNameForTag(tag));
    EXPECT_EQ(modeOf(folder + "/" + files.first()), 0600u);
    // Nothing was written outside the folder.
    EXPECT_EQ(QDir(root.path() + "/data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"keys"});

    const auto found = store.findPrivateKey(tag);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(EVP_PKEY_eq(found.get(), key.get()), 1);
    EXPECT_EQ(store.findPrivateKey(tag + "x"), nullptr);
    EXPECT_EQ(store.findPrivateKey(QByteArray("com.vellumark.signing.../../escape")), nullptr);
}

TEST(KeyStoreTest, KeysAreCreatedPrivateEvenUnderAPermissiveUmask) {
    QTemporaryDir root;
    const mode_t old = ::umask(0);
    KeyStore store(root.path() + "/keys");
    const auto result = store.storePrivateKey("t", makeKey());
    ::umask(old);
    ASSERT_EQ(result, KeyStore::StoreResult::Stored);
    EXPECT_EQ(modeOf(root.path() + "/keys"), 0700u);
    EXPECT_EQ(modeOf(root.path() + "/keys/t.pem"), 0600u);
}

TEST(KeyStoreTest, AStoredKeyIsNeverReplaced) {
    QTemporaryDir root;
    KeyStore store(root.path() + "/keys");
    const auto first = makeKey();
    ASSERT_EQ(store.storePrivateKey("tag", first), KeyStore::StoreResult::Stored);
    EXPECT_EQ(store.storePrivateKey("tag", makeKey()), KeyStore::StoreResult::AlreadyExists);
    EXPECT_EQ(EVP_PKEY_eq(store.findPrivateKey("tag").get(), first.get()), 1);
    EXPECT_EQ(QDir(root.path() + "/keys").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(KeyStoreTest, LoosePermissionsOfAnExistingFolderAreTightened) {
    QTemporaryDir root;
    const QString folder = root.path() + "/keys";
    ASSERT_TRUE(QDir().mkpath(folder));
    ::chmod(QFile::encodeName(folder).constData(), 0755);
    KeyStore store(folder);
    ASSERT_EQ(store.storePrivateKey("t", makeKey()), KeyStore::StoreResult::Stored);
    EXPECT_EQ(modeOf(folder), 0700u);
}

TEST(KeyStoreTest, UnreadableOrForeignFilesAreNoKey) {
    QTemporaryDir root;
    KeyStore store(root.path() + "/keys");
    ASSERT_EQ(store.storePrivateKey("real", makeKey()), KeyStore::StoreResult::Stored);
    QFile junk(root.path() + "/keys/" + KeyStore::fileNameForTag("junk"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("-----BEGIN PRIVATE KEY-----\nnot base64\n-----END PRIVATE KEY-----\n");
    junk.close();
    EXPECT_EQ(store.findPrivateKey("junk"), nullptr);
    // A symbolic link planted in the folder is not followed.
    ASSERT_TRUE(QFile::link(root.path() + "/keys/real.pem",
                            root.path() + "/keys/" + KeyStore::fileNameForTag("link")));
    EXPECT_EQ(store.findPrivateKey("link"), nullptr);
    EXPECT_NE(store.findPrivateKey("real"), nullptr);
}

TEST(KeyStoreTest, TooLongNamesFailClearly) {
    QTemporaryDir root;
    KeyStore store(root.path() + "/keys");
    const QByteArray tag = QString(200, QChar(0x7F72)).toUtf8();
    QString error;
    EXPECT_EQ(store.storePrivateKey(tag, makeKey(), &error), KeyStore::StoreResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(store.findPrivateKey(tag), nullptr);
}

TEST(KeyStoreTest, TheUserStoreLivesInTheApplicationDataFolder) {
    EXPECT_TRUE(KeyStore().folder().endsWith("/Vellumark/Brivel PDF/keys"))
        << KeyStore().folder().toStdString();
}

TEST(KeyStoreTest, CertificatesLiveBesideTheirKeysAndTagsAreListed) {
    QTemporaryDir dir;
    const KeyStore store(dir.path() + "/keys");
    EXPECT_TRUE(store.tags().empty());
    EXPECT_TRUE(store.findCertificates("a/b").isEmpty());

    ASSERT_EQ(store.storePrivateKey("a/b", makeKey()), KeyStore::StoreResult::Stored);
    ASSERT_EQ(store.storePrivateKey("Zoë", makeKey()), KeyStore::StoreResult::Stored);
    ASSERT_TRUE(store.storeCertificates("a/b", "first"));
    ASSERT_TRUE(store.storeCertificates("a/b", "renewed")); // replaced, unlike keys
    EXPECT_EQ(store.findCertificates("a/b"), "renewed");
    EXPECT_TRUE(store.findCertificates("Zoë").isEmpty());

    // Certificates are not keys: the listing holds each tag once.
    EXPECT_EQ(store.tags(), (std::vector<QByteArray>{QByteArray("Zo\xc3\xab"), "a/b"}));
    const QString certificate = store.folder() + "/a%2Fb.crt";
    ASSERT_TRUE(QFile::exists(certificate));
    EXPECT_EQ(QFile::permissions(certificate),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}
