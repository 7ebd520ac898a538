# Sign-in, early access and the account pages, with the gate frame's logo.
target_sources(dazz_ui PRIVATE
    auth/app_actions.cpp
    auth/auth_error_texts.cpp
    auth/change_password_page.cpp
    auth/delete_account_page.cpp
    auth/desktop_access_page.cpp
    auth/desktop_gate_scaffold.cpp
    auth/desktop_sign_in_page.cpp
    auth/sign_in_parts.cpp
)
qt_add_resources(dazz_ui dazz_auth_images
    PREFIX "/"
    BASE ${PROJECT_SOURCE_DIR}
    FILES ${PROJECT_SOURCE_DIR}/assets/images/DazzLoom_logo.png)
