// Purchases on the reference server: proofs made with the sandbox store's key are granted once,
// to one account; forged or altered ones are refused and change nothing; re-delivery lists
// answer what the game may finish.
#include "ApiFixture.h"
#include "SandboxSigner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

using kestro_test::ApiAnswer;
using kestro_test::ApiTest;
using kestro_test::Balances;
using kestro_test::GameClient;
using kestro_test::purchaseData;
using kestro_test::SandboxSigner;

namespace {

// Runs purchase lists through a signed-in game client and checks each answer together with the
// balances and the stored receipt count. The small builders below write the request JSON,
// SandboxSigner supplies the proofs, and listed() reads back what a re-delivery answer names.
// Single purchases answer with a "granted" number, 1 for a new grant and 0 for a repeat, while a
// purchase that is refused gives status 2. Expected balances are written as sums that start from
// the 10 rubies and one story ticket of a new account.
const char* const kPackage = "org.kestro.novel";

// The JSON text of a string.
std::string quoted(const std::string& text) {
    // The JSON library does the escaping, so a text that itself holds quotes, such as purchase
    // data sent as a string, stays one valid value.
    engine::JsonPtr item(engine::Json::createString(text));
    return item->toString();
}

// 040005 as the game writes it: the purchase data inserted as it came, then the signature.
std::string androidPurchase(const std::string& data, const std::string& signature) {
    // The data goes in without quoting or rewriting, because the signature covers its exact bytes.
    return "{\"040005\":{\"receipt\":" + data + ",\"signature\":" + quoted(signature) + "},\"030001\":1}";
}

// Builds the re-delivery list. The signature is left empty in each entry, so the server has to
// judge by the purchase token, which carries its own signature.
std::string androidRetry(const std::vector<std::pair<std::string, std::string>>& skuAndToken,
                         const std::string& packageName = kPackage) {
    std::string list;
    for (const auto& [sku, token] : skuAndToken) {
        // The std::string is needed: the separator before it is a plain char pointer, and two of
        // those cannot be added.
        list += (list.empty() ? "" : ",") + std::string("{\"sku\":") + quoted(sku) +
                ",\"purchaseToken\":" + quoted(token) + ",\"signature\":\"\"}";
    }
    return "{\"040007\":{\"packageName\":" + quoted(packageName) + ",\"receiptList\":[" + list + "]}}";
}

std::string amazonPurchase(const std::string& user, const std::string& receipt) {
    return "{\"040008\":{\"user_id\":" + quoted(user) + ",\"receipt\":" + quoted(receipt) + "},\"030001\":1}";
}

std::string amazonRetry(const std::string& user, const std::string& sku, const std::string& receipt) {
    return "{\"040009\":{\"receiptList\":[{\"user_id\":" + quoted(user) + ",\"sku\":" + quoted(sku) +
           ",\"receipt\":" + quoted(receipt) + "}]}}";
}

// Collects one member of each entry in the order of the answer. A missing item gives an empty
// vector, so a comparison fails instead of following a null pointer.
std::vector<std::string> listed(const ApiAnswer& answer, const char* code, const char* member) {
    std::vector<std::string> out;
    const engine::Json* list = answer.item(code);
    for (const engine::Json* entry = list ? list->getChild() : nullptr; entry; entry = entry->getNext()) {
        out.push_back(entry->getString(member));
    }
    return out;
}

class StoreTest : public ApiTest {
protected:
    // Built anew for each test. If the key file cannot be opened or read the key stays null, which
    // valid() reports; signing needs a key.
    SandboxSigner m_store;
};

}  // namespace

TEST_F(StoreTest, AndroidPurchaseIsGrantedOnceByItsToken) {
    ASSERT_TRUE(m_store.valid());
    const std::string token = m_store.purchaseToken(kPackage, "ruby.60", "n-1");
    const std::string data = purchaseData(kPackage, "ruby.60", token);
    const std::string list = androidPurchase(data, m_store.signBase64(data));
    for (int repeat = 0; repeat < 3; ++repeat) {
        ApiAnswer answer = client().send(list);
        ASSERT_EQ(answer.status(), 0) << answer.body;
        // A repeat is a success with nothing granted, not an error, so a game that lost the first
        // answer can still finish the purchase.
        EXPECT_EQ(answer.number("040005", "granted"), repeat == 0 ? 1 : 0);
        EXPECT_EQ(balancesOf(answer).rubies, 10 + 60);
    }
    EXPECT_EQ(stateCount("receipts"), 1);

    // Products grant what the shop says: story tickets and ending tickets too.
    for (const char* product : {"ticket.3", "ending_ticket.1"}) {
        std::string other = m_store.purchaseToken(kPackage, product, product);
        std::string otherData = purchaseData(kPackage, product, other);
        ok(androidPurchase(otherData, m_store.signBase64(otherData)));
    }
    Balances after = balances();
    // One ticket from the start and three from ticket.3.
    EXPECT_EQ(after.tickets, 1 + 3);
    EXPECT_EQ(after.endingTickets, 1);

    // Another account cannot take the same purchase.
    GameClient thief(server(), "device-0002");
    ASSERT_TRUE(thief.authenticate());
    // The list is the very one accepted above, with a good signature, so the refusal can only come
    // from the purchase belonging to the first account.
    ApiAnswer stolen = thief.send(list);
    EXPECT_EQ(stolen.status(), 2);
    EXPECT_EQ(balances(thief).rubies, 10);
}

// The game may send the same purchase again while the first request is still being answered.
TEST_F(StoreTest, ThePurchaseSentAtOnceFromManyConnectionsIsGrantedOnce) {
    const std::string token = m_store.purchaseToken(kPackage, "ruby.130", "concurrent");
    const std::string data = purchaseData(kPackage, "ruby.130", token);
    const std::string list = androidPurchase(data, m_store.signBase64(data));
    std::vector<kestro_test::SignedRequest> requests;
    // All requests are built before a thread starts, so the threads have nothing to do but send
    // and their posts overlap as far as possible.
    for (int i = 0; i < 8; ++i) {
        requests.push_back(client().request(list));
    }
    // One slot for each sender, sized in advance, so the threads write to separate elements and
    // need no lock. The -1 cannot be mistaken for either expected answer.
    std::vector<int> granted(requests.size(), -1);
    std::vector<std::thread> senders;
    for (size_t i = 0; i < requests.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads run.
        senders.emplace_back(
            [&, i] { granted[i] = GameClient::post(requests[i]).number("040005", "granted"); });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    EXPECT_EQ(std::count(granted.begin(), granted.end(), 1), 1);
    // The other seven must be answered as repeats; a failed request among them would break this
    // count.
    EXPECT_EQ(std::count(granted.begin(), granted.end(), 0), 7);
    EXPECT_EQ(balances().rubies, 10 + 130);
}

// Each case spoils one good purchase in its own way. Some break the signature, others are signed
// correctly after the change, so that only the content can be the reason for the refusal.
TEST_F(StoreTest, ForgedOrAlteredAndroidPurchasesAreRefused) {
    const SandboxSigner forger = SandboxSigner::forger();
    ASSERT_TRUE(forger.valid());
    const std::string token = m_store.purchaseToken(kPackage, "ruby.10", "n-2");
    const std::string data = purchaseData(kPackage, "ruby.10", token);
    const std::string signature = m_store.signBase64(data);
    struct Case {
        const char* what;
        std::string list;
    };
    std::string altered = data;
    // Both names have seven characters, and the first match is the productId member, since the
    // token holds its payload in Base64url. The token therefore still names ruby.10.
    altered.replace(altered.find("ruby.10"), 7, "ruby.60");
    std::string spaced = data;
    // The blank goes in after the opening brace. The JSON means the same, so this case passes only
    // if the signature is checked over the text as received.
    spaced.insert(1, " ");
    std::string flipped = signature;
    // The replacement is always a different letter of the Base64 alphabet, so the text still
    // decodes, but to another signature.
    flipped[10] = flipped[10] == 'A' ? 'B' : 'A';
    const std::string otherPackage = purchaseData("org.example.other", "ruby.10", token);
    const std::string unknownProduct = purchaseData(kPackage, "ruby.9999", token);
    const std::string noToken = purchaseData(kPackage, "ruby.10", "");
    std::string refunded = data;
    // 17 is the length of "purchaseState":0 with its quotes. The state is changed before signing,
    // so the signature of this case is good.
    refunded.replace(refunded.find("\"purchaseState\":0"), 17, "\"purchaseState\":1");
    const Case cases[] = {
        {"signed with another key", androidPurchase(data, forger.signBase64(data))},
        {"product changed after signing", androidPurchase(altered, signature)},
        {"one blank added after signing", androidPurchase(spaced, signature)},
        {"signature changed", androidPurchase(data, flipped)},
        {"signature not Base64", androidPurchase(data, "%%%not base64%%%")},
        {"no signature", androidPurchase(data, "")},
        {"another application's purchase", androidPurchase(otherPackage, m_store.signBase64(otherPackage))},
        {"a product the shop does not sell",
         androidPurchase(unknownProduct, m_store.signBase64(unknownProduct))},
        {"no purchase token", androidPurchase(noToken, m_store.signBase64(noToken))},
        {"a cancelled purchase", androidPurchase(refunded, m_store.signBase64(refunded))},
        {"purchase data that is not an object", "{\"040005\":{\"receipt\":[1,2],\"signature\":\"AAAA\"}}"},
        {"no purchase data", "{\"040005\":{\"signature\":\"AAAA\"}}"},
    };
    for (const Case& c : cases) {
        ApiAnswer answer = client().send(c.list);
        EXPECT_EQ(answer.status(), 2) << c.what << ": " << answer.body;
        EXPECT_FALSE(answer.text("message").empty()) << c.what;
    }
    EXPECT_EQ(balances().rubies, 10);
    // Refused purchases must leave no receipt behind, or the good purchase with the same token
    // would count as a repeat below.
    EXPECT_EQ(stateCount("receipts"), 0);

    // The purchase data may also come as a JSON string holding the same text.
    ApiAnswer asText =
        ok("{\"040005\":{\"receipt\":" + quoted(data) + ",\"signature\":" + quoted(signature) + "}}");
    // A grant of 1 here also shows that the refusals above did not use up the token.
    EXPECT_EQ(asText.number("040005", "granted"), 1);
}

// A purchase the store charged but the server never confirmed comes back at the next start with
// only its token: it is granted once, and listed for finishing every time, as is one that was
// granted already.
TEST_F(StoreTest, RedeliveredAndroidPurchasesAreGrantedOnceAndListed) {
    const std::string granted = m_store.purchaseToken(kPackage, "ruby.10", "granted");
    const std::string grantedData = purchaseData(kPackage, "ruby.10", granted);
    ok(androidPurchase(grantedData, m_store.signBase64(grantedData)));
    const std::string pending = m_store.purchaseToken(kPackage, "ruby.60", "pending");
    // Well formed and for a product on sale; just the key is wrong.
    const std::string forged = SandboxSigner::forger().purchaseToken(kPackage, "ruby.130", "forged");
    // A genuine token for ruby.10, listed below under ruby.130: the claimed product must match the
    // signed one.
    const std::string mislabelled = m_store.purchaseToken(kPackage, "ruby.10", "mislabelled");
    const std::string list = androidRetry(
        {{"ruby.10", granted}, {"ruby.60", pending}, {"ruby.130", forged}, {"ruby.130", mislabelled}});
    for (int repeat = 0; repeat < 3; ++repeat) {
        ApiAnswer answer = ok(list);
        // The bad entries are left out while the good ones are still answered, in the order sent.
        // The list is the same in each round, although ruby.60 is granted in the first round
        // alone.
        EXPECT_EQ(listed(answer, "040007", "token"), (std::vector<std::string>{granted, pending})) << repeat;
    }
    // The starting 10, ruby.10 from the single purchase and ruby.60 from the re-delivery.
    EXPECT_EQ(balances().rubies, 10 + 10 + 60);
    EXPECT_EQ(stateCount("receipts"), 2);
    // The single form of an already re-delivered purchase grants nothing more.
    const std::string pendingData = purchaseData(kPackage, "ruby.60", pending);
    EXPECT_EQ(ok(androidPurchase(pendingData, m_store.signBase64(pendingData))).number("040005", "granted"),
              0);
    // A wrong package name refuses the whole request, unlike a bad entry, which is merely left
    // out.
    EXPECT_EQ(client().send(androidRetry({{"ruby.60", pending}}, "org.example.other")).status(), 2);
}

TEST_F(StoreTest, AmazonReceiptsAreGrantedOnceForTheirUser) {
    const std::string user = "sandbox-user-1";
    // The user id is part of the signed payload, which ties the receipt to that user.
    const std::string receipt = m_store.amazonReceipt(user, "ruby.60", "r-1");
    for (int repeat = 0; repeat < 3; ++repeat) {
        ApiAnswer answer = client().send(amazonPurchase(user, receipt));
        ASSERT_EQ(answer.status(), 0) << answer.body;
        EXPECT_EQ(answer.number("040008", "granted"), repeat == 0 ? 1 : 0);
    }
    EXPECT_EQ(balances().rubies, 70);
    struct Case {
        const char* what;
        std::string list;
    };
    // The last four characters belong to the signature, which follows the dot, so the payload is
    // still whole and readable.
    std::string cut = receipt.substr(0, receipt.size() - 4);
    const Case refused[] = {
        {"another user's receipt",
         amazonPurchase("sandbox-user-2", m_store.amazonReceipt(user, "ruby.10", "r-2"))},
        {"a forged receipt",
         amazonPurchase(user, SandboxSigner::forger().amazonReceipt(user, "ruby.10", "r-3"))},
        {"a receipt cut short", amazonPurchase(user, cut)},
        {"a receipt of no store", amazonPurchase(user, "sandbox-receipt-abcdef")},
        {"a product the shop does not sell",
         amazonPurchase(user, m_store.amazonReceipt(user, "gold.1", "r-4"))},
    };
    // The receipts in these cases carry nonces of their own or are malformed, so none of them is
    // refused as a mere repeat of r-1.
    for (const Case& c : refused) {
        EXPECT_EQ(client().send(c.list).status(), 2) << c.what;
    }
    EXPECT_EQ(balances().rubies, 70);

    // Re-delivery and restore: the receipt granted above is listed again without a grant; a
    // pending one is granted once; one naming another product is not listed.
    const std::string pending = m_store.amazonReceipt(user, "ruby.10", "r-5");
    for (int repeat = 0; repeat < 3; ++repeat) {
        EXPECT_EQ(listed(ok(amazonRetry(user, "ruby.60", receipt)), "040009", "receipt"),
                  std::vector<std::string>{receipt});
        EXPECT_EQ(listed(ok(amazonRetry(user, "ruby.10", pending)), "040009", "receipt"),
                  std::vector<std::string>{pending});
    }
    // The receipt is genuine but for ruby.60, while the entry claims ruby.130. The request itself
    // succeeds with an empty list.
    EXPECT_TRUE(listed(ok(amazonRetry(user, "ruby.130", m_store.amazonReceipt(user, "ruby.60", "r-6"))),
                       "040009", "receipt")
                    .empty());
    // 70 from before plus one grant of ruby.10; r-1 and r-6 add nothing.
    EXPECT_EQ(balances().rubies, 80);
}

TEST_F(StoreTest, StoresThisServerDoesNotHandleAreRefused) {
    // Each code is sent in a list of its own, so one refusal cannot hide the acceptance of the
    // other.
    for (const char* list : {R"({"040004":{"receipt":"MIIT..."}})", R"({"040006":{"receipt":"MIIT..."}})"}) {
        ApiAnswer answer = client().send(list);
        EXPECT_EQ(answer.status(), 2) << list;
        EXPECT_FALSE(answer.text("message").empty());
    }
    EXPECT_EQ(balances().rubies, 10);
}
