# Kit autofill: the backend client, the shop page fetcher and the address policy it keeps to.
target_sources(dazz_core PRIVATE
    kit_autofill/kit_autofill_api.cpp
    kit_autofill/kit_autofill_fetcher.cpp
    kit_autofill/shop_address_policy.cpp
)
