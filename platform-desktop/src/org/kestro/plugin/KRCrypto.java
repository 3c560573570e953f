package org.kestro.plugin;

import java.nio.charset.StandardCharsets;
import java.util.Base64;
import javax.crypto.Mac;
import javax.crypto.spec.SecretKeySpec;

// The digest that signs every server request.
public final class KRCrypto {
    private KRCrypto() {}

    // Standard Base64 of HMAC-SHA1(key, data), both taken as UTF-8; "" when the JDK has no
    // HMAC-SHA1 (never on a standard JDK).
    public static String hmac_sha1_base64(String key, String data) {
        try {
            byte[] keyBytes = key.getBytes(StandardCharsets.UTF_8);
            // The JDK refuses an empty key; HMAC pads the key with zero bytes to the block size,
            // so one zero byte is the same key.
            if (keyBytes.length == 0) {
                keyBytes = new byte[] {0};
            }
            Mac mac = Mac.getInstance("HmacSHA1");
            mac.init(new SecretKeySpec(keyBytes, "HmacSHA1"));
            byte[] digest = mac.doFinal(data.getBytes(StandardCharsets.UTF_8));
            return Base64.getEncoder().encodeToString(digest);
        } catch (Exception e) {
            return "";
        }
    }
}
