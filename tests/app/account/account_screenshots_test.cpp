// screenshots
