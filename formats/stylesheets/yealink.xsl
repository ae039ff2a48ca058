<?xml version="1.0" encoding="UTF-8"?>
<!-- The remote phone book of Yealink IP phones: one DirectoryEntry per contact that has a
     number, its Name and a Telephone for each number, labelled with the phone's own words. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
    xmlns:v="urn:ietf:params:xml:ns:vcard-4.0" xmlns:tx="urn:tolvanex:format"
    exclude-result-prefixes="v tx">
  <tx:about title="Yealink phone book">The remote phone book XML of Yealink IP phones
    (YealinkIPPhoneDirectory).</tx:about>
  <xsl:include href="_xcard.xsl"/>
  <xsl:output method="xml" encoding="UTF-8" indent="yes"/>

  <xsl:template match="/">
    <YealinkIPPhoneDirectory>
      <xsl:apply-templates select="v:vcards/v:vcard[.//v:tel]"/>
    </YealinkIPPhoneDirectory>
  </xsl:template>

  <xsl:template match="v:vcard">
    <DirectoryEntry>
      <Name><xsl:call-template name="display-name"/></Name>
      <xsl:for-each select=".//v:tel">
        <xsl:variable name="kind"><xsl:call-template name="tel-kind"/></xsl:variable>
        <Telephone>
          <xsl:attribute name="label">
            <xsl:choose>
              <xsl:when test="$kind = 'work'">Office</xsl:when>
              <xsl:when test="$kind = 'home'">Home</xsl:when>
              <xsl:when test="$kind = 'mobile'">Mobile</xsl:when>
              <xsl:when test="$kind = 'fax'">Fax</xsl:when>
              <xsl:otherwise>Other</xsl:otherwise>
            </xsl:choose>
          </xsl:attribute>
          <xsl:call-template name="tel-number"/>
        </Telephone>
      </xsl:for-each>
    </DirectoryEntry>
  </xsl:template>
</xsl:stylesheet>
