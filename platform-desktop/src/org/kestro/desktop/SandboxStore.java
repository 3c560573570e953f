package org.kestro.desktop;

import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;
import java.security.KeyFactory;
import java.security.KeyPairGenerator;
import java.security.PrivateKey;
import java.security.SecureRandom;
import java.security.Signature;
import java.security.spec.PKCS8EncodedKeySpec;
import java.util.ArrayList;
import java.util.Base64;
import java.util.List;

// The sandbox store. It behaves like the phone's store as far as the game can tell:
//
// - product queries answer a detail text per added id (price from KESTRO_SANDBOX_STORE_PRICES,
//   "id=yen;id=yen", else KESTRO_SANDBOX_STORE_DEFAULT_PRICE, in KESTRO_SANDBOX_STORE_CURRENCY);
// - a purchase is paid at once and stays unfinished until endTransaction; on the ordinary build
//   its purchase data (productId, purchaseToken, orderId, purchaseTime, ...) is signed with
//   SHA1withRSA under the sandbox key (KESTRO_SANDBOX_STORE_PRIVATE_KEY, a PKCS#8 PEM file),
//   whose public half the reference server holds; on the Amazon build (platform code "3") it
//   answers a receipt id and a user id;
// - purchase tokens and Amazon receipt ids are signed tokens, "<payload>.<signature>": the
//   payload a Base64url JSON object (package and product, or receipt, user and product), the
//   signature SHA1withRSA over the payload text in Base64url. The server checks a token alone
//   where a real store would be asked about it (re-delivered purchases, the Amazon form);
// - every purchase is kept in "sandbox_store.txt" of the writable folder, written atomically
//   before the purchase is answered, so that an unfinished one is found again at the next
//   launch (retryTransaction), whenever the game stopped, and every purchase can be restored;
// - finishing (endTransaction) is asynchronous, as a store's consumption is: it takes effect
//   KESTRO_SANDBOX_STORE_FINISH_DELAY_MS later (default 0: at once).
//
// Outcomes are set with KESTRO_SANDBOX_STORE_PRODUCTS ("ok" or "fail"), _PURCHASE ("ok",
// "cancel", "fail"; "slow": paid at once but answered KESTRO_SANDBOX_STORE_SLOW_MS later,
// default 2000; "forged": paid, but the proofs are signed with a key of no store, as a forger
// would make them), _RETRY and _RESTORE ("ok" or "fail").
public final class SandboxStore {
    static final int CODE_OK = 0;
    static final int CODE_CANCELLED = 1;
    static final int CODE_ERROR = 6;

    private static final List<String> skus = new ArrayList<>();
    private static final SecureRandom random = new SecureRandom();
    // The key the purchase being made signs with instead of the store's (null: the store's).
    private static PrivateKey signingKey;
    private static PrivateKey forger;

    private SandboxStore() {}

    // One purchase as kept on disk: a line of tab-separated fields.
    private static final class Record {
        String token;      // purchase token (ordinary build) or receipt id (Amazon build)
        String sku;
        String data;       // purchase data JSON (ordinary build) or user id (Amazon build)
        String signature;  // "" on the Amazon build
        boolean finished;

        String toLine() {
            return token + "\t" + sku + "\t" + data + "\t" + signature + "\t" + (finished ? "1" : "0");
        }

        static Record fromLine(String line) {
            String[] fields = line.split("\t", -1);
            if (fields.length != 5) {
                return null;
            }
            Record record = new Record();
            record.token = fields[0];
            record.sku = fields[1];
            record.data = fields[2];
            record.signature = fields[3];
            record.finished = fields[4].equals("1");
            return record;
        }
    }

    public static synchronized void clearSkuList() {
        skus.clear();
    }

    public static synchronized void addSku(String sku) {
        skus.add(sku);
    }

    public static synchronized void requestSkuList() {
        if (!Sandbox.outcome("KESTRO_SANDBOX_STORE_PRODUCTS").equals("ok")) {
            Sandbox.answerLater(() -> KestroActivity.requestProductsFailed(CODE_ERROR, "sandbox: product query failed"));
            return;
        }
        StringBuilder list = new StringBuilder("[");
        for (String sku : skus) {
            if (list.length() > 1) {
                list.append(',');
            }
            long yen = priceOf(sku);
            String currency = DesktopSettings.get("KESTRO_SANDBOX_STORE_CURRENCY", "JPY");
            if (isAmazon()) {
                list.append("{\"sku\":").append(Sandbox.quote(sku))
                        .append(",\"price\":").append(Sandbox.quote(currency + " " + yen)).append('}');
            } else {
                String detail = "{\"productId\":" + Sandbox.quote(sku) + ",\"type\":\"inapp\""
                        + ",\"price\":" + Sandbox.quote(currency + " " + yen)
                        + ",\"price_amount_micros\":" + (yen * 1000000L)
                        + ",\"price_currency_code\":" + Sandbox.quote(currency)
                        + ",\"title\":" + Sandbox.quote(sku) + ",\"description\":\"sandbox product\"}";
                list.append(Sandbox.quote(detail));
            }
        }
        final String answer = list.append(']').toString();
        Sandbox.answerLater(() -> KestroActivity.requestProductsSuccess(CODE_OK, answer));
    }

    public static synchronized void purchase(String sku) {
        String outcome = Sandbox.outcome("KESTRO_SANDBOX_STORE_PURCHASE");
        if (outcome.equals("cancel")) {
            Sandbox.answerLater(() -> KestroActivity.requestPurchaseFailed(CODE_CANCELLED, "sandbox: purchase cancelled"));
            return;
        }
        final boolean forged = outcome.equals("forged");
        final boolean slow = outcome.equals("slow");
        if (!outcome.equals("ok") && !forged && !slow) {
            Sandbox.answerLater(() -> KestroActivity.requestPurchaseFailed(CODE_ERROR, "sandbox: purchase failed"));
            return;
        }
        signingKey = forged ? forgerKey() : null;
        if (forged && signingKey == null) {
            Sandbox.answerLater(() -> KestroActivity.requestPurchaseFailed(CODE_ERROR, "sandbox: purchase failed"));
            return;
        }
        Record record = new Record();
        record.sku = DesktopSettings.oneLine(sku);
        record.finished = false;
        if (isAmazon()) {
            record.data = "sandbox-user-" + userSuffix();
            record.token = signedToken("{\"receiptId\":" + Sandbox.quote("sandbox-receipt-" + randomText(24))
                    + ",\"userId\":" + Sandbox.quote(record.data)
                    + ",\"sku\":" + Sandbox.quote(sku)
                    + ",\"purchaseDate\":" + System.currentTimeMillis() + "}");
            record.signature = "";
        } else {
            record.token = signedToken("{\"packageName\":"
                    + Sandbox.quote(DesktopSettings.get("KESTRO_PACKAGE_NAME", ""))
                    + ",\"productId\":" + Sandbox.quote(sku)
                    + ",\"nonce\":" + Sandbox.quote(randomText(32)) + "}");
            record.data = "{\"orderId\":" + Sandbox.quote("SANDBOX." + randomDigits(16))
                    + ",\"packageName\":" + Sandbox.quote(DesktopSettings.get("KESTRO_PACKAGE_NAME", ""))
                    + ",\"productId\":" + Sandbox.quote(sku)
                    + ",\"purchaseTime\":" + System.currentTimeMillis()
                    + ",\"purchaseState\":0"
                    + ",\"purchaseToken\":" + Sandbox.quote(record.token) + "}";
            record.signature = sign(record.data);
        }
        signingKey = null;
        // The purchase is paid once it is on disk; a store that cannot keep it charges nothing.
        List<Record> records = load();
        records.add(record);
        if (!save(records)) {
            Sandbox.answerLater(() -> KestroActivity.requestPurchaseFailed(CODE_ERROR, "sandbox: purchase not kept"));
            return;
        }
        final Record paid = record;
        final int extra = slow ? Math.max(0, DesktopSettings.getInt("KESTRO_SANDBOX_STORE_SLOW_MS", 2000)) : 0;
        if (isAmazon()) {
            Sandbox.answerLater(() -> KestroActivity.requestPurchaseSuccess(CODE_OK, paid.token, paid.data), extra);
        } else {
            Sandbox.answerLater(() -> KestroActivity.requestPurchaseSuccess(CODE_OK, paid.signature, paid.data), extra);
        }
    }

    public static void endTransaction(String tokenOrReceipt) {
        if (tokenOrReceipt == null) {
            return;
        }
        int delay = DesktopSettings.getInt("KESTRO_SANDBOX_STORE_FINISH_DELAY_MS", 0);
        if (delay <= 0) {
            finish(tokenOrReceipt);
        } else {
            Sandbox.runLater(() -> finish(tokenOrReceipt), delay);
        }
    }

    private static synchronized void finish(String tokenOrReceipt) {
        List<Record> records = load();
        boolean changed = false;
        for (Record record : records) {
            if (record.token.equals(tokenOrReceipt) && !record.finished) {
                record.finished = true;
                changed = true;
            }
        }
        if (changed) {
            save(records);
        }
    }

    public static synchronized void retryTransaction() {
        List<Record> pending = new ArrayList<>();
        for (Record record : load()) {
            if (!record.finished) {
                pending.add(record);
            }
        }
        if (!Sandbox.outcome("KESTRO_SANDBOX_STORE_RETRY").equals("ok")) {
            Sandbox.answerLater(() -> KestroActivity.requestRetryTransactionWithLaunchFailed(CODE_ERROR, "sandbox: query failed"));
        } else if (pending.isEmpty()) {
            Sandbox.answerLater(() -> KestroActivity.requestRetryTransactionWithLaunchFailed(CODE_OK, "no pending purchases"));
        } else {
            final String list = listOf(pending);
            Sandbox.answerLater(() -> KestroActivity.requestRetryTransactionWithLaunchSuccess(CODE_OK, list, ""));
        }
    }

    public static synchronized void restoreTransaction() {
        if (!Sandbox.outcome("KESTRO_SANDBOX_STORE_RESTORE").equals("ok")) {
            Sandbox.answerLater(() -> KestroActivity.requestRestoreTransactionFailed(CODE_ERROR, "sandbox: restore failed"));
            return;
        }
        final String list = listOf(load());
        Sandbox.answerLater(() -> KestroActivity.requestRestoreTransactionSuccess(CODE_OK, list));
    }

    // The pending or restored list: the members the game reads, per build.
    private static String listOf(List<Record> records) {
        StringBuilder out = new StringBuilder("[");
        for (Record record : records) {
            if (out.length() > 1) {
                out.append(',');
            }
            if (isAmazon()) {
                out.append("{\"user_id\":").append(Sandbox.quote(record.data))
                        .append(",\"sku\":").append(Sandbox.quote(record.sku))
                        .append(",\"receipt\":").append(Sandbox.quote(record.token)).append('}');
            } else {
                out.append("{\"sku\":").append(Sandbox.quote(record.sku))
                        .append(",\"purchaseToken\":").append(Sandbox.quote(record.token))
                        .append(",\"signature\":").append(Sandbox.quote(record.signature))
                        .append(",\"purchaseData\":").append(Sandbox.quote(record.data)).append('}');
            }
        }
        return out.append(']').toString();
    }

    private static boolean isAmazon() {
        return DesktopSettings.get("KESTRO_PLATFORM_CODE", "").equals("3");
    }

    private static long priceOf(String sku) {
        String price = DesktopSettings.listEntry("KESTRO_SANDBOX_STORE_PRICES", sku);
        if (price != null) {
            try {
                return Long.parseLong(price);
            } catch (NumberFormatException e) {
                // a malformed price falls back to the default
            }
        }
        return DesktopSettings.getInt("KESTRO_SANDBOX_STORE_DEFAULT_PRICE", 120);
    }

    // Base64 SHA1withRSA signature of `data`; "" when the sandbox key is missing or unreadable
    // (the server then refuses the purchase, as it would a forged one).
    private static String sign(String data) {
        byte[] signature = signBytes(data);
        return signature == null ? "" : Base64.getEncoder().encodeToString(signature);
    }

    // "<payload>.<signature>" of a JSON object; without the key the signature part is empty.
    private static String signedToken(String json) {
        Base64.Encoder encoder = Base64.getUrlEncoder().withoutPadding();
        String payload = encoder.encodeToString(json.getBytes(StandardCharsets.UTF_8));
        byte[] signature = signBytes(payload);
        return payload + "." + (signature == null ? "" : encoder.encodeToString(signature));
    }

    private static byte[] signBytes(String data) {
        String path = DesktopSettings.get("KESTRO_SANDBOX_STORE_PRIVATE_KEY", "");
        if (signingKey == null && path.isEmpty()) {
            return null;
        }
        try {
            PrivateKey key = signingKey;
            if (key == null) {
                String pem = new String(Files.readAllBytes(Paths.get(path)), StandardCharsets.US_ASCII);
                String body = pem.replaceAll("-----[A-Z ]+-----", "").replaceAll("\\s", "");
                key = KeyFactory.getInstance("RSA")
                        .generatePrivate(new PKCS8EncodedKeySpec(Base64.getDecoder().decode(body)));
            }
            Signature signer = Signature.getInstance("SHA1withRSA");
            signer.initSign(key);
            signer.update(data.getBytes(StandardCharsets.UTF_8));
            return signer.sign();
        } catch (Exception e) {
            System.err.println("platform-desktop: sandbox store key " + path + " is unusable: " + e.getMessage());
            return null;
        }
    }

    // A key of no store, made once: what the "forged" outcome signs with.
    private static PrivateKey forgerKey() {
        if (forger == null) {
            try {
                KeyPairGenerator generator = KeyPairGenerator.getInstance("RSA");
                generator.initialize(2048);
                forger = generator.generateKeyPair().getPrivate();
            } catch (Exception e) {
                System.err.println("platform-desktop: no key for forged purchases: " + e.getMessage());
            }
        }
        return forger;
    }

    private static List<Record> load() {
        List<Record> records = new ArrayList<>();
        Path file = DesktopSettings.writableFile("sandbox_store.txt");
        if (file == null) {
            return records;
        }
        for (String line : DesktopSettings.readText(file).split("\n")) {
            Record record = line.isEmpty() ? null : Record.fromLine(line);
            if (record != null) {
                records.add(record);
            }
        }
        return records;
    }

    private static boolean save(List<Record> records) {
        Path file = DesktopSettings.writableFile("sandbox_store.txt");
        if (file == null) {
            return false;
        }
        StringBuilder out = new StringBuilder();
        for (Record record : records) {
            out.append(record.toLine()).append('\n');
        }
        return DesktopSettings.writeTextAtomically(file, out.toString());
    }

    private static String randomText(int length) {
        final String alphabet = "abcdefghijklmnopqrstuvwxyz0123456789";
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < length; ++i) {
            out.append(alphabet.charAt(random.nextInt(alphabet.length())));
        }
        return out.toString();
    }

    private static String randomDigits(int length) {
        StringBuilder out = new StringBuilder();
        for (int i = 0; i < length; ++i) {
            out.append((char) ('0' + random.nextInt(10)));
        }
        return out.toString();
    }

    private static String userSuffix() {
        return Integer.toHexString(System.getProperty("user.name", "").hashCode());
    }
}
